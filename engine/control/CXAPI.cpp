/*
 * Puts navigation, zoom, pages, config and text behind one movie clip and passes the calls on to
 * the Manager's parts, the Page functions and PageZoom. The Manager is asked anew on each call, so
 * where a part such as the controller may be absent, the call does nothing or gives a default
 * answer. Page changes are also dropped while the parameter "busy" is set, and a new zoom is
 * refused then or while a region is already zoomed. The progress of a zoom comes back as events
 * dispatched on this clip.
 */
#include "engine/control/CXAPI.h"

#include <algorithm>
#include <sstream>

#include "engine/Disabler.h"
#include "engine/Manager.h"
#include "engine/XmlTree.h"
#include "engine/content/ContentRenderer.h"
#include "engine/control/Controller.h"
#include "engine/control/GUI.h"
#include "engine/page/Page.h"
#include "engine/page/PageWindow.h"
#include "engine/page/PageZoom.h"
#include "runtime/display/Stage.h"

namespace engine {

namespace {

// May be null, so callers check it before use; the pointer is borrowed from the Manager and not to
// be stored.
Controller* controller() { return Manager::getInstance().controller.get(); }

}  // namespace

CXAPI::CXAPI(rt::Timeline timeline) : rt::MovieClip(std::move(timeline)) {}

// The missing controller is tested first, which lets the navigation methods use it without a check
// of their own.
bool CXAPI::navigationIgnored() const { return !controller() || Manager::getInstance().param("busy").toBoolean(); }

// --- navigation

void CXAPI::nextPage() {
    if (!navigationIgnored()) controller()->nextPage();
}

void CXAPI::prevPage() {
    if (!navigationIgnored()) controller()->prevPage();
}

void CXAPI::gotoPage(const rt::Value& no, bool quick) {
    if (!navigationIgnored()) controller()->gotoPage(no, quick);
}

void CXAPI::showPage(int no) {
    if (!navigationIgnored()) controller()->showPage(no);
}

// 0 stands for no current page.
int CXAPI::currentPage() const { return Page::currentPage().value_or(0); }

void CXAPI::enableNavigation() {
    if (Manager::getInstance().disabler) Manager::getInstance().disabler->enableNavigation();
}

void CXAPI::disableNavigation() {
    if (Manager::getInstance().disabler) Manager::getInstance().disabler->disableNavigation();
}

// Without a disabler nothing can have switched navigation off, so the answer is true.
bool CXAPI::navigationEnabled() const { return !Manager::getInstance().disabler || Manager::getInstance().disabler->enabled; }

void CXAPI::selectTransition(const std::string& name) {
    if (controller()) controller()->switchTransition(name);
}

void CXAPI::testTransition() { selectTransition("PageSlide"); }

// --- zoom

rt::Value CXAPI::zoom(int pageNo, const rt::Value& ob) {
    // An empty value means refused or failed; the caller learns the reason only from the log, and
    // only for a failure.
    if (Manager::getInstance().param("busy").toBoolean() || PageZoom::currentRegion()) return {};
    try {
        std::shared_ptr<PageCore> region;
        const rt::Value window = ob.get("window");
        // With a "window" the zoom shows just that rectangle of the page in a page window; without
        // one it takes the whole page.
        if (!window.isNullish()) {
            auto page = Page::getPage(pageNo);
            if (!page) throw std::out_of_range("no page " + std::to_string(pageNo));
            // -1 tells a page that is there but not loaded from the empty value of a refusal, so a
            // caller can try again later. The whole-page branch makes no such check.
            if (page->state != PageCore::LoadState::Loaded) return -1;
            region = PageWindow::make(pageNo,
                                      {window.get("x").toNumber(), window.get("y").toNumber(),
                                       window.get("width").toNumber(), window.get("height").toNumber()},
                                      ob.get("wrtoStage").toBoolean());
        } else {
            region = Page::getPage(pageNo);
            if (!region) throw std::out_of_range("no page " + std::to_string(pageNo));
        }
        // Held weakly, so a zoom that outlasts this clip neither keeps it alive nor calls into it.
        std::weak_ptr<CXAPI> weak = std::static_pointer_cast<CXAPI>(sharedObject());
        // Returns a callback for the given event. It keeps the bare pointer to the name, so the
        // string must outlive the zoom, as a constant does.
        auto dispatch = [weak](const char* type) {
            return [weak, type] {
                if (auto root = weak.lock()) root->dispatchEvent(rt::Event(type));
            };
        };
        // Left out, the factor is passed on as none rather than as 0, leaving the choice of scale
        // to the zoom.
        const rt::Value factor = ob.get("factor");
        region->pz->activate({.factor = factor.isNullish() ? std::nullopt : std::optional<double>(factor.toNumber()),
                              .onZoomed = dispatch(ZOOMED),
                              .onKill = dispatch(ZOOM_COMPLETE)});
        return rt::Value(std::static_pointer_cast<rt::DisplayObject>(region));
    } catch (const std::exception& e) {
        Manager::getInstance().log(std::string("CXAPI zoom err: ") + e.what());
        return {};
    }
}

void CXAPI::gestureZoom(std::optional<int> pageNo, const rt::Value& ob) {
    // A running zoom takes the gesture as a change of its scale, whatever page number came with
    // it. Only without one does the gesture start a zoom, and then "factor" and "window" count,
    // not "increment" or "pivot".
    if (auto region = PageZoom::currentRegion()) {
        const rt::Value increment = ob.get("increment");
        const rt::Value pivot = ob.get("pivot");
        if (increment.isNullish()) return;
        region->pz->updateZoomFactor(
            {.increment = increment.toNumber(),
             .pivot = pivot.isNullish() ? std::nullopt
                                        : std::optional<rt::Point>({pivot.get("x").toNumber(), pivot.get("y").toNumber()})});
    } else if (pageNo) {
        zoom(*pageNo, ob);
    }
}

void CXAPI::closeZoom() {
    if (auto region = PageZoom::currentRegion()) region->pz->forceZoomClose();
}

std::optional<int> CXAPI::getClickedRegion() const {
    auto region = PageZoom::currentRegion();
    if (!region) return std::nullopt;
    const double x = region->mouseX(), y = region->mouseY();
    // Measured in the region's own coordinates with the edges left out: on a region 400 wide, 399
    // is inside, while 0 and 400 are not.
    if (x > 0 && y > 0 && x < region->w && y < region->h) return region->id;
    return std::nullopt;
}

bool CXAPI::mouseOverPageRegion() const {
    auto region = PageZoom::currentRegion();
    auto stage = region ? region->stage() : nullptr;
    // Tests the region's position on the stage, so a region that is not on the stage answers
    // false.
    return stage && region->hitTestPoint(stage->mouseX(), stage->mouseY());
}

void CXAPI::keepPageSliderFixed() {
    if (auto region = PageZoom::currentRegion()) region->pz->keepPageSliderFixed();
}

// --- pages

std::shared_ptr<Page> CXAPI::getPage(int no) { return Page::getPage(no); }

// Returns a copy of the list, so changing it does not change which pages are displayed.
std::vector<std::shared_ptr<Page>> CXAPI::getDisplayedPages() const { return Page::displayedPages; }

std::optional<int> CXAPI::getClickedPage() const {
    if (!controller()) return std::nullopt;
    // The first displayed page under the mouse wins.
    for (const auto& page : Page::displayedPages)
        if (controller()->isMouseInsidePage(page)) return page->id;
    return std::nullopt;
}

bool CXAPI::isVisible(int no) const {
    return std::any_of(Page::displayedPages.begin(), Page::displayedPages.end(),
                       [no](const auto& page) { return page && page->id == no; });
}

std::optional<PageProperties> CXAPI::getPageProperties(int no) const {
    auto page = Page::madePage(no);
    if (!page) return std::nullopt;
    return page->getProperties();
}

std::shared_ptr<rt::DisplayObject> CXAPI::getPageContent(int no, const std::string& size) {
    auto page = Page::madePage(no);
    if (!page) return nullptr;
    // Content that is no PageLayer gives nullptr, the same answer as for a page that was not
    // found.
    auto layer = std::dynamic_pointer_cast<PageLayer>(page->getContent(size));
    return layer ? layer->rawContent : nullptr;
}

void CXAPI::addToPage(int no, const std::shared_ptr<rt::DisplayObject>& mc, const std::string& categoryName,
                      int index) {
    if (auto page = Page::getPage(no)) page->applyOverlayContent(mc, categoryName, index);
}

void CXAPI::rerender(const rt::Value& pages, bool zoomInRender) {
    // While a page window is zoomed, only that window is rendered again; the page list and
    // zoomInRender are ignored.
    if (auto window = std::dynamic_pointer_cast<PageWindow>(PageZoom::currentRegion())) {
        window->zoomIn();
        return;
    }
    // The numbers are collected before any rendering, so a change of the displayed pages during
    // the second loop cannot disturb it. Null means the displayed pages, a list gives several
    // numbers and a single value gives one.
    std::vector<int> numbers;
    if (pages.isNullish()) {
        for (const auto& page : Page::displayedPages) numbers.push_back(page->id);
    } else if (auto list = pages.arrayRef()) {
        // The fallback of -1 is no page of the book, so the loop below skips it.
        for (const rt::Value& n : *list) numbers.push_back(rt::toIntSafe(n.toNumber(), -1));
    } else {
        numbers.push_back(rt::toIntSafe(pages.toNumber(), -1));
    }
    for (int no : numbers) {
        auto page = Page::getPage(no);  // nothing for numbers outside the book
        if (!page) continue;
        if (zoomInRender)
            page->zoomIn();
        else
            page->zoomOut();
    }
}

void CXAPI::pageBrightness(const rt::Value& value) {
    // A null value leaves the brightness as it is.
    if (!value.isNullish() && controller()) controller()->changeBrightness(value);
}

rt::Value CXAPI::getPageBrightness() const { return controller() ? controller()->getPageBrightness() : rt::Value(); }

// --- config, parameters, classes

std::vector<pugi::xml_node> CXAPI::getConfigVar(const std::string& name) const {
    // The nodes are handles into the live config, not copies: edits through them change it, and
    // they become invalid once their element is removed, as setConfigVar does with duplicates.
    std::vector<pugi::xml_node> out;
    if (auto doc = Manager::getInstance().configXML())
        for (pugi::xml_node child : doc->document_element().children(name.c_str())) out.push_back(child);
    return out;
}

// Leaves exactly one element of this name under the root, holding the value as its text. With two
// "lang" elements and the value "en", the second is removed and the first then contains just "en".
void CXAPI::setConfigVar(const std::string& name, const std::string& value) {
    auto doc = Manager::getInstance().configXML();
    if (!doc) return;
    pugi::xml_node root = doc->document_element();
    pugi::xml_node first = root.child(name.c_str());
    // Appended when missing. The loop after it asks for the next sibling from this element each
    // time, so it never steps on from a node it has just removed.
    if (!first) first = root.append_child(name.c_str());
    while (pugi::xml_node extra = first.next_sibling(name.c_str())) XmlTree::remove(extra);
    XmlTree::removeChildren(first);
    // Stored as plain text, so markup characters in the value are escaped on saving and do not
    // become elements.
    first.append_child(pugi::node_pcdata).set_value(value.c_str());
}

rt::Value CXAPI::getParamVar(const std::string& name) const {
    // Two parameters are typed members of the bag: the config answers as its XML text.
    if (name == "config") {
        // The text is written out anew on each call and is a snapshot: editing it does not change
        // the config, which takes setConfigVar.
        auto doc = Manager::getInstance().configXML();
        if (!doc) return {};
        std::ostringstream text;
        doc->save(text, "  ", pugi::format_default, pugi::encoding_utf8);
        return text.str();
    }
    if (name == "contentRenderer")
        return rt::Value(std::dynamic_pointer_cast<rt::DisplayObject>(Manager::getInstance().contentRenderer()));
    return Manager::getInstance().param(name);
}

// This is the same bag that holds "busy", which the navigation and zoom methods read.
void CXAPI::setParam(const std::string& name, rt::Value value) { Manager::getInstance().param(name, std::move(value)); }

void CXAPI::setClassAsset(const std::string& className, rt::Value value) {
    Manager::getInstance().addClassAsset(className, std::move(value));
}

bool CXAPI::rtl() const { return Manager::getInstance().rtl(); }

// --- text

SearchResult CXAPI::searchText(const std::string& text, int startPage, int maxResults) const {
    // An empty result can mean that there is no controller, not just that nothing was found.
    return controller() ? controller()->search(text, startPage, maxResults) : SearchResult{};
}

std::string CXAPI::getText(int page, int id, int start, int end) const {
    return controller() ? controller()->getText(page, id, start, end) : "";
}

std::shared_ptr<rt::DisplayObject> CXAPI::getTLFText(const std::shared_ptr<rt::TextField>& txtField, bool rtl) const {
    // The renderer may be absent, and then there is no converted text; getTLFImage answers the
    // same way.
    auto renderer = Manager::getInstance().contentRenderer();
    return renderer ? renderer->getTLFText(txtField, rtl) : nullptr;
}

std::shared_ptr<rt::DisplayObject> CXAPI::getTLFImage(const std::shared_ptr<rt::TextField>& txtField, bool rtl) const {
    auto renderer = Manager::getInstance().contentRenderer();
    return renderer ? renderer->getTLFImage(txtField, rtl) : nullptr;
}

// --- size and life

void CXAPI::updateSize(double w, double h) {
    if (Manager::getInstance().gui) Manager::getInstance().gui->updateSize(w, h);
}

bool CXAPI::ready() const { return Manager::getInstance().ready; }

std::shared_ptr<rt::DisplayObject> CXAPI::getBookContainer() const {
    return Manager::getInstance().param("bookContainer").displayObject();
}

void CXAPI::dispose() {
    if (controller()) controller()->dispose();
}

}  // namespace engine
