#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/content/ContentRenderer.h"
#include "engine/content/PageRenderer.h"
#include "engine/content/items/base/Asset.h"
#include "library/Zentrik/Utils/TimeOut.h"

namespace engine {

class Visuals;

// The engine's own page-content renderer, used when the host gives none: for each page with a
// content/display/page element it builds the link, video, zoom and audio boxes and pops the
// boxes' bubbles up one after another. The renderer object and the per-page objects are both
// PageInteractions: generate() on the first makes the others. It renders no texts.
class PageInteraction : public PageRenderer, public ContentRenderer {
public:
    static constexpr double kStartShowMs = 1000;

    // The renderer object.
    PageInteraction();
    // The object of page `id` with its element `ob`.
    PageInteraction(const std::shared_ptr<Page>& page, pugi::xml_node ob, int id);
    ~PageInteraction() override;

    // --- ContentRenderer
    void init(Manager& mg) override;
    std::shared_ptr<PageRenderer> generate(const std::shared_ptr<Page>& page, pugi::xml_node ob, int id,
                                           const std::string& dataPath) override;
    // Stops the playing sound and silences every object shown since the last call.
    void stopAllInteractions() override;
    void enterZoomMode() override {}
    void exitZoomMode() override {}
    std::string getPlainText(pugi::xml_node /*source*/) override { return ""; }
    // A copy of the field as it is: the built-in renderer shapes no text of its own.
    std::shared_ptr<rt::DisplayObject> getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl) override;
    std::shared_ptr<rt::DisplayObject> getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl) override;
    void enterBitmapDrawMode() override {}
    void exitBitmapDrawMode() override {}
    // The shared sound player goes with the pages.
    void end() override;

    // --- PageRenderer
    // Builds the items; shows the bubbles 1000 ms later unless show() comes first.
    void start() override;
    void show() override;
    void prepare() override {}
    void zoomIn() override {}
    void zoomOut() override {}
    void flush() override {}
    void updateSize(rt::Event& event) override;

    // Silences every per-page object shown since the last call, and the playing sound.
    static void stopShown();
    // A copy of the field's text, format and box, set right to left when `rtl` (paragraphs take
    // their direction from their first strong character otherwise).
    static std::shared_ptr<rt::TextField> layOut(const rt::TextField& field, bool rtl);

    const std::vector<std::shared_ptr<Asset>>& items() const { return items_; }
    // The per-page objects shown since the last stopAllInteractions.
    static const std::vector<std::weak_ptr<PageInteraction>>& currentInteractions() { return currentInteractions_; }

    int id = -1;
    pugi::xml_node ob;
    std::weak_ptr<Page> page;
    std::shared_ptr<Visuals> visuals;

protected:
    // A per-page object of the renderer's own kind.
    virtual std::shared_ptr<PageInteraction> makePageObject(const std::shared_ptr<Page>& page, pugi::xml_node ob,
                                                            int id);
    // The items in their order: links, videos, zoom boxes, audio boxes, each kind in element order.
    virtual void buildItems();
    // Builds every `kind` child as an `Item`; a failure ends that kind only (logged).
    template <class Item>
    void buildKind(const char* kind, bool queued);
    void addItem(const std::shared_ptr<Asset>& item, bool queued);
    void logFailure(const char* kind, const std::string& reason) const;

private:
    zentrik::TimeOut startTimer_;
    std::vector<std::shared_ptr<Asset>> items_;
    static inline std::vector<std::weak_ptr<PageInteraction>> currentInteractions_;
};

template <class Item>
inline void PageInteraction::buildKind(const char* kind, bool queued) {
    try {
        for (pugi::xml_node child : ob.children(kind)) {
            auto item = std::make_shared<Item>(ItemContext{id, visuals});
            item->build(child);
            addItem(item, queued);
        }
    } catch (const std::exception& e) {
        logFailure(kind, e.what());
    }
}

}  // namespace engine
