#pragma once

#include <memory>
#include <string>

#include "engine/content/ContentRenderer.h"
#include "runtime/display/MovieClip.h"

namespace renderer {

// The reader's own page-content renderer, the root of the module ContentRenderer.dat (code entry
// "ContentRenderer"): the engine's page items, the pages' texts with their highlights and 3D
// objects, plain texts for the search, and interface texts as live text or as pictures, shaped and
// set bidirectionally, right to left on request.
class BookRenderer : public rt::MovieClip, public engine::ContentRenderer {
public:
    static constexpr const char* CODE_ENTRY = "ContentRenderer";

    explicit BookRenderer(rt::Timeline timeline = {});

    void init(engine::Manager& mg) override;
    std::shared_ptr<engine::PageRenderer> generate(const std::shared_ptr<engine::Page>& page, pugi::xml_node ob, int id,
                                                   const std::string& dataPath) override;
    void stopAllInteractions() override;
    void enterZoomMode() override {}
    void exitZoomMode() override {}
    std::string getPlainText(pugi::xml_node source) override;
    std::shared_ptr<rt::DisplayObject> getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl) override;
    std::shared_ptr<rt::DisplayObject> getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl) override;
    // While the host draws the screen into a bitmap, nothing half-done (a selection being dragged)
    // shows; afterwards the pages are live again.
    void enterBitmapDrawMode() override;
    void exitBitmapDrawMode() override;
    void end() override;
};

// Makes the module's code entry known to the runtime.
void registerRendererClasses();

}  // namespace renderer
