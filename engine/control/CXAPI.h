#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/page/PageProperties.h"
#include "engine/ManagerLink.h"
#include "engine/SearchResult.h"
#include "engine/page/Page.h"
#include "runtime/display/MovieClip.h"
#include "runtime/values/Value.h"

namespace rt {
class TextField;
}

namespace engine {

class Page;

// Everything a host does with the engine: the engine root is a CXAPI. Root events: "READY",
// "NEW_PAGE", "REACHED_TARGET" (zentrik::DynamicEvent, param: a page number or a spread's pair),
// "TRANSITION_STARTED", "ZOOMED", "ZOOM_COMPLETE".
//
// Before the first "READY" only setClassAsset, setParam, getParamVar and ready may be called.
class CXAPI : public rt::MovieClip {
public:
    static constexpr const char* READY = "READY";
    static constexpr const char* NEW_PAGE = "NEW_PAGE";
    static constexpr const char* REACHED_TARGET = "REACHED_TARGET";
    static constexpr const char* TRANSITION_STARTED = "TRANSITION_STARTED";
    static constexpr const char* ZOOMED = "ZOOMED";
    static constexpr const char* ZOOM_COMPLETE = "ZOOM_COMPLETE";

    explicit CXAPI(rt::Timeline timeline = {});

    // --- navigation: ignored while a zoom holds the engine (param `busy`) and in a one-page book.
    void nextPage();
    void prevPage();
    // A text is converted to a number; an empty or non-numeric one is ignored.
    void gotoPage(const rt::Value& no, bool quick = false);
    void showPage(int no);
    int currentPage() const;
    void enableNavigation();
    void disableNavigation();
    bool navigationEnabled() const;
    void selectTransition(const std::string& name);
    void testTransition();

    // --- zoom
    // `ob`: {factor, window: {x, y, width, height}, wrtoStage}. With a window, a page window over that
    // rectangle of the page (in stage coordinates with `wrtoStage`) is zoomed, and -1 is returned
    // while the page's normal picture has not arrived. Nothing while busy or while a region is
    // zoomed (and on failure, logged); else the zoomed region.
    rt::Value zoom(int pageNo, const rt::Value& ob = {});
    // `ob`: {increment}. Changes the running zoom's scale; without one, zooms page `pageNo`.
    void gestureZoom(std::optional<int> pageNo, const rt::Value& ob);
    // Animated; only once the zoom-in has ended.
    void closeZoom();
    // The zoomed region's page number while the mouse lies strictly inside it.
    std::optional<int> getClickedRegion() const;
    bool mouseOverPageRegion() const;
    void keepPageSliderFixed();

    // --- pages
    std::shared_ptr<Page> getPage(int no);
    std::vector<std::shared_ptr<Page>> getDisplayedPages() const;
    std::optional<int> getClickedPage() const;
    bool isVisible(int no) const;
    std::optional<PageProperties> getPageProperties(int no) const;
    std::shared_ptr<rt::DisplayObject> getPageContent(int no, const std::string& size = "N");
    // The sizes of the first normal and high-resolution contents that arrived.
    Page::PageSizes getPageSizes() const { return Page::getPageSizes(); }
    void addToPage(int no, const std::shared_ptr<rt::DisplayObject>& mc, const std::string& categoryName = "user",
                   int index = 999);
    // `pages`: none or null (the pages on screen), a number, or a list of numbers.
    void rerender(const rt::Value& pages = {}, bool zoomInRender = true);
    void pageBrightness(const rt::Value& value);
    rt::Value getPageBrightness() const;

    // --- config, parameters, classes
    // The config root's children called `name`; empty before a config arrived.
    std::vector<pugi::xml_node> getConfigVar(const std::string& name) const;
    // The first such child takes `value` as its text (appended when none, the others removed).
    void setConfigVar(const std::string& name, const std::string& value);
    rt::Value getParamVar(const std::string& name) const;
    void setParam(const std::string& name, rt::Value value);
    void setClassAsset(const std::string& className, rt::Value value);
    bool rtl() const;

    // --- text
    SearchResult searchText(const std::string& text, int startPage = 0, int maxResults = 5) const;
    std::string getText(int page, int id, int start, int end) const;
    std::shared_ptr<rt::DisplayObject> getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl = false) const;
    std::shared_ptr<rt::DisplayObject> getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl = false) const;

    // --- size and life
    void updateSize(double w, double h);
    bool ready() const;
    std::shared_ptr<rt::DisplayObject> getBookContainer() const;
    void dispose();

    ManagerLink mg;

private:
    bool navigationIgnored() const;
};

}  // namespace engine
