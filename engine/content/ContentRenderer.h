#pragma once

#include <memory>
#include <string>

#include <pugixml.hpp>

namespace rt {
class DisplayObject;
class TextField;
}  // namespace rt

namespace engine {

class Manager;
class Page;
class PageRenderer;

// The page-content renderer: draws the pages' items and renders texts. The host hands one over
// (start option `contentRenderer`: a display object that also implements this interface); every
// operation must exist.
class ContentRenderer {
public:
    virtual ~ContentRenderer() = default;

    // The engine's own renderer (PageInteraction), for a host that gives none: a display object
    // that implements this interface.
    static std::shared_ptr<rt::DisplayObject> makeBuiltIn();

    // Once, at the first start, before any page.
    virtual void init(Manager& mg) = 0;
    // The renderer object of page `id`, made from its content/display/page element `ob`; the page
    // puts it on its interaction layer and starts it. nullptr: the page has no renderer object.
    virtual std::shared_ptr<PageRenderer> generate(const std::shared_ptr<Page>& page, pugi::xml_node ob, int id,
                                                   const std::string& dataPath) = 0;
    // Before show() of the pages shown after a page change.
    virtual void stopAllInteractions() = 0;
    // A whole page starts to zoom; a zoomed region is back in place.
    virtual void enterZoomMode() = 0;
    virtual void exitZoomMode() = 0;
    // The plain text of a `text` item's `source` element (UTF-8).
    virtual std::string getPlainText(pugi::xml_node source) = 0;
    // The field's text laid out (bidirectional) as live text, or as an image.
    virtual std::shared_ptr<rt::DisplayObject> getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl) = 0;
    virtual std::shared_ptr<rt::DisplayObject> getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl) = 0;
    // Around the host's drawing of the screen into a bitmap.
    virtual void enterBitmapDrawMode() = 0;
    virtual void exitBitmapDrawMode() = 0;
    // At disposal, after all pages; a restart generates pages again without init().
    virtual void end() = 0;
};

}  // namespace engine
