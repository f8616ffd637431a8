/*
 * Drives which pages of the book are on screen: it makes one transition from the config, hands
 * navigation calls to it, and answers its events with bookkeeping and then root events. NEW_PAGE
 * updates the current page, load queues, interaction stack and page items; TARGET_REACHED leads to
 * a rerender. The current page and the page registry belong to Page class-wide, so they outlast a
 * change of transition. start() has to come first, because it fills the setup that
 * switchTransition reuses; without a transition, navigation does nothing. Searching and cutting
 * text works on the config document alone and needs no transition.
 */
#include "engine/control/Controller.h"

#include <algorithm>

#include "engine/control/CXAPI.h"
#include "engine/Disabler.h"
#include "engine/Manager.h"
#include "engine/content/ContentRenderer.h"
#include "engine/content/PageRenderer.h"
#include "engine/page/Page.h"
#include "engine/page/PageZoom.h"
#include "engine/transitions/Transition.h"
#include "engine/TransitionEvents.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "runtime/values/Escape.h"
#include "runtime/display/Sprite.h"
#include "runtime/loading/Loader.h"

namespace engine {

namespace {

double configNumber(std::string_view name) { return rt::Value::stringToNumber(Manager::getInstance().config(name)); }

// The page numbers of an event parameter or a call: one number, or a list of them.
std::vector<int> pageNumbers(const rt::Value& v) {
    // Only an empty list gives an empty result; anything that is not a list gives exactly one
    // number. The callers' empty checks therefore catch empty spreads, not bad numbers.
    std::vector<int> out;
    if (auto list = v.arrayRef()) {
        for (const rt::Value& n : *list) out.push_back(rt::toIntSafe(n.toNumber()));
    } else {
        out.push_back(rt::toIntSafe(v.toNumber()));
    }
    return out;
}

// The -1 fallback keeps an element whose `no` cannot become an int from matching a real page
// number.
int numberOf(pugi::xml_node element) {
    return rt::toIntSafe(rt::Value::stringToNumber(element.child("no").text().get()), -1);
}

// The content/display/page elements, in document order.
std::vector<pugi::xml_node> displayElements(const pugi::xml_document& doc) {
    // pugixml returns null nodes for missing elements, so a config without content or display
    // gives an empty list here.
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node page : doc.document_element().child("content").child("display").children("page"))
        out.push_back(page);
    return out;
}

// The last element at `path` (below the config root) whose `no` is `no`.
pugi::xml_node lastNumbered(const pugi::xml_document& doc, const char* folder, const char* list, int no) {
    // The loop does not stop at a match, so of several elements with the same number the last one
    // wins. Without a match the returned node is null, which callers can test.
    pugi::xml_node found;
    for (pugi::xml_node page : doc.document_element().child("content").child(folder).children(list))
        if (numberOf(page) == no) found = page;
    return found;
}

std::string attrText(const pugi::xml_document& doc, const char* name) {
    return doc.document_element().child("content").child("attr").child(name).text().get();
}

// A lookup only: a page not made yet, or a number outside the registry, gives nullptr and creates
// nothing.
std::shared_ptr<Page> registered(int no) {
    const auto& pages = Page::pages();
    return no >= 0 && no < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(no)] : nullptr;
}

// UTF-16 makes the positions in search and getText count the same units. Without a renderer the
// text is empty, so a search finds nothing in it.
std::u16string plainTextOf(pugi::xml_node item) {
    auto renderer = Manager::getInstance().contentRenderer();
    return renderer ? rt::toUtf16(renderer->getPlainText(item.child("source"))) : std::u16string();
}

constexpr size_t kExcerptLead = 20;  // units before a hit where the excerpt may start
constexpr int kExcerptWords = 4;     // spaces after the hit before the excerpt ends

// From just after the first space at or after the lead before the hit (the text's start when there
// is none) up to the fourth space counted from the hit's start (the text's end when there are
// fewer). So a hit at the very start of a text gives the words after it. A fourth space inside the
// hit (a needle of several words) ends the excerpt right after the hit instead.
std::u16string excerpt(const std::u16string& text, size_t index, size_t hitLength) {
    // Example: "fox" in "the quick brown fox jumps over the lazy dog" is a hit at 16. The spaces
    // from there on are at 19, 25, 30 and 34, so the end is 34. The lead is 0, its first space is
    // at 3, so the start is 4, giving "quick brown fox jumps over the".
    size_t end = index;
    // The first pass searches from the hit itself, later ones from one past the space just found,
    // or they would find it again. The npos test must stay: npos + 1 wraps to 0 and would restart
    // at the text's beginning.
    for (int i = 0; i < kExcerptWords && end != std::u16string::npos; ++i) end = text.find(u' ', i == 0 ? end : end + 1);
    if (end == std::u16string::npos) end = text.size();
    end = std::max(end, index + hitLength);
    // Compared before subtracting because size_t would wrap for a hit within the first 20 units.
    const size_t lead = index > kExcerptLead ? index - kExcerptLead : 0;
    const size_t space = text.find(u' ', lead);
    size_t start = space == std::u16string::npos ? 0 : space + 1;
    if (start > end) std::swap(start, end);
    return text.substr(start, end - start);
}

}  // namespace

Controller::Controller() = default;

Controller::~Controller() {
    // The transition's listeners capture `this`, and others may still share the transition, so
    // they must be removed before the controller goes.
    if (transition) endTransition();
}

// --- transitions

void Controller::fillSetup() {
    // Runs only from start(), so a config change to size, page count, `rtl` or `preserveBestFit`
    // reaches a transition at the next start(), not at switchTransition. A bookContainer that is
    // not a Sprite leaves the root null.
    setup_.root = std::dynamic_pointer_cast<rt::Sprite>(Manager::getInstance().param("bookContainer").displayObject());
    setup_.width = numbers_.width();
    setup_.height = numbers_.height();
    setup_.pages = numbers_.pages();
    setup_.rtl = Manager::getInstance().config("rtl") == "true";
    setup_.bestfit = Manager::getInstance().config("preserveBestFit") == "true";
}

bool Controller::start() {
    fillSetup();
    if (transition) endTransition();
    // Must precede startTransition, which shows whatever currentPage() returns.
    Page::setCurrentPage(numbers_.firstPage());
    if (!startTransition(Manager::getInstance().config("transition"))) return false;
    // Sent by hand so that the first page takes the same path as a later arrival: onTargetReached
    // rerenders it and dispatches REACHED_TARGET on the root.
    transition->dispatchEvent(zentrik::DynamicEvent(TransitionEvents::TARGET_REACHED, currentPage()));
    return true;
}

void Controller::switchTransition(const std::string& name) {
    // A zoom holds pages of the transition that ends, or waits for its arrival: it ends first.
    PageZoom::finishNow();
    // The current page is kept in Page, so the new transition opens where the old one stood. If
    // none can be made, `transition` becomes null and later navigation calls do nothing.
    if (transition) endTransition();
    startTransition(name);
}

void Controller::endTransition() {
    // Listeners go before end(), so nothing the transition dispatches while ending reaches the
    // controller. Those added through listen() are not in this list and are not removed here. The
    // pointer stays set; start, switchTransition and dispose replace or clear it afterwards.
    if (!transition) return;
    for (rt::ListenerId id : transitionListeners_) transition->removeEventListener(id);
    transitionListeners_.clear();
    transition->end();
}

std::string Controller::resolveTransition(const std::string& name) const {
    if (Transition::has(name)) return name;
    if (name.empty())
        Manager::getInstance().log("the config names no transition; using " + std::string(Transition::FALLBACK));
    else
        Manager::getInstance().log("transition \"" + name + "\" is not built in; using " + Transition::FALLBACK);
    // The fallback may be absent too. The empty name then makes startTransition return false, and
    // start() with it.
    if (Transition::has(Transition::FALLBACK)) return Transition::FALLBACK;
    Manager::getInstance().log("transition " + std::string(Transition::FALLBACK) + " is not built in: no page can be shown");
    return "";
}

bool Controller::startTransition(const std::string& name) {
    const std::string resolved = resolveTransition(name);
    transition = resolved.empty() ? nullptr : Transition::create(resolved);
    if (!transition) return false;
    transition->init(setup_);
    // Attached before the first showPage below, so events raised by that call are already handled.
    // The ids are kept for endTransition.
    transitionListeners_ = {
        transition->on<zentrik::DynamicEvent>(TransitionEvents::NEW_PAGE,
                                              [this](zentrik::DynamicEvent& e) { onNewPage(e.param); }),
        transition->on<zentrik::DynamicEvent>(TransitionEvents::TARGET_REACHED,
                                              [this](zentrik::DynamicEvent& e) { onTargetReached(e.param); }),
        transition->addEventListener(TransitionEvents::TRANSITION_STARTED,
                                     [](rt::Event&) {
                                         if (auto root = Manager::getInstance().root())
                                             root->dispatchEvent(rt::Event(CXAPI::TRANSITION_STARTED));
                                     }),
    };
    transition->showPage(currentPage(), true);
    // A new transition has not been told that navigation is disabled, so the disabler's state is
    // applied to each one made here.
    if (Manager::getInstance().disabler && !Manager::getInstance().disabler->enabled) transition->disableMouseInteraction();
    return true;
}

void Controller::onNewPage(const rt::Value& param) {
    const std::vector<int> shown = pageNumbers(param);
    if (shown.empty()) return;  // an empty spread names no page
    // For a spread the first number counts as the current page: [4, 5] makes it 4. This and the
    // steps below come before the root event, so a host's NEW_PAGE listener sees the new current
    // page and updated stack; it receives the whole spread in `param`.
    Page::setCurrentPage(shown.front());
    cancelPageLoads(shown);
    updateInteractionStack(shown);
    if (transition) transition->showPage(shown.front());
    activateInteractions(param);
    if (auto root = Manager::getInstance().root()) root->dispatchEvent(zentrik::DynamicEvent(CXAPI::NEW_PAGE, param));
}

void Controller::onTargetReached(const rt::Value& param) {
    const std::vector<int> shown = pageNumbers(param);
    auto root = std::dynamic_pointer_cast<CXAPI>(Manager::getInstance().root());
    if (shown.empty() || !root) return;
    // Rerendering is a CXAPI method, hence the cast above; with a root of another type neither
    // this nor the event happens. The rerender comes before the event, and only the first page of
    // a spread is passed.
    root->rerender(shown.front(), false);
    root->dispatchEvent(zentrik::DynamicEvent(CXAPI::REACHED_TARGET, param));
}

void Controller::cancelPageLoads(const std::vector<int>& shown) const {
    // `shown` must not be empty, since the minmax iterators are dereferenced; onNewPage has
    // already returned in that case. The direct neighbours are kept as well: in a 10-page book [4,
    // 5] keeps 3 to 6, while page 0 alone keeps 0 and 1.
    std::vector<int> keep = shown;
    const auto [low, high] = std::minmax_element(shown.begin(), shown.end());
    if (*low - 1 >= 0) keep.push_back(*low - 1);
    if (*high + 1 < numbers_.pages()) keep.push_back(*high + 1);
    // Both loads of a kept page stay: its latest loader alone would let its other file go.
    zentrik::SequentialLoader::LoaderList keepList;
    for (int no : keep)
        if (auto page = registered(no))
            for (const auto& loader : {page->normalLoader(), page->highLoader()})
                if (loader) keepList.push_back(loader);
    if (Page::pageLoader) Page::pageLoader->clear(keepList);
    if (Page::highPageLoader) Page::highPageLoader->clear(keepList);
    // After both queues are cleared, since pages outside the kept range may still refer to loads
    // that were just dropped.
    for (const auto& page : Page::pages())
        if (page) page->forgetCancelledLoads();
}

void Controller::updateInteractionStack(const std::vector<int>& shown) {
    for (int no : shown) {
        // Erasing first keeps each number in the stack once and moves a page shown again to the
        // end: [1, 2, 3] with page 2 shown becomes [1, 3, 2]. The front is thus the page not shown
        // for longest.
        std::erase(interactionStack_, no);
        interactionStack_.push_back(no);
    }
    // 15 is the fallback for an unusable parameter, and a negative one counts as 0, which flushes
    // even the pages just shown. With a limit of 2, [1, 3, 2] flushes page 1 and leaves [3, 2].
    const int limit = std::max(0, rt::toIntSafe(Manager::getInstance().param("interactionStackSize").toNumber(), 15));
    while (static_cast<int>(interactionStack_.size()) > limit) {
        // A page that is not registered or has no renderer has nothing to flush; its number is
        // still removed, so the loop ends.
        if (auto page = registered(interactionStack_.front()); page && page->pageInter) page->pageInter->flush();
        interactionStack_.erase(interactionStack_.begin());
    }
}

// --- navigation

bool Controller::onePageBook() const { return configNumber("pages") == 1; }

void Controller::nextPage() {
    if (transition && !onePageBook()) transition->nextPage();
}

void Controller::prevPage() {
    if (transition && !onePageBook()) transition->prevPage();
}

void Controller::gotoPage(const rt::Value& pageNo, bool quick) {
    if (!transition || onePageBook()) return;
    // Tested on the text itself, so a blank input never navigates, whatever number it would
    // convert to.
    if (pageNo.isString() && pageNo.toString().find_first_not_of(" \t\n\r") == std::string::npos) return;
    const double n = pageNo.toNumber();
    // Must come before toIntSafe, which would turn NaN into an ordinary page number. The range is
    // not checked here; the number goes to the transition as it is.
    if (std::isnan(n)) return;
    transition->gotoPage(rt::toIntSafe(n), quick);
}

void Controller::showPage(int pageNo) {
    if (transition && !onePageBook()) transition->showPage(pageNo, true);
}

// 0 until a page has been set.
int Controller::currentPage() const { return Page::currentPage().value_or(0); }

// The listener belongs to the transition hosted now and does not move to the next one; without a
// transition the callback is dropped.
void Controller::listen(std::string type, std::function<void(rt::Event&)> callback, bool once) {
    if (!transition) return;
    // The id is known only after addEventListener returns, yet the lambda needs it to remove
    // itself, so both share this slot. The transition is captured weakly because it holds the
    // lambda: a strong pointer would make a cycle and keep it alive.
    auto id = std::make_shared<rt::ListenerId>(0);
    std::weak_ptr<TransitionUI> target = transition;
    *id = transition->addEventListener(std::move(type), [callback = std::move(callback), once, id, target](rt::Event& e) {
        // Removed before the callback runs, so the same event raised from inside the callback does
        // not call it a second time.
        if (once)
            if (auto t = target.lock()) t->removeEventListener(*id);
        callback(e);
    });
}

void Controller::enableTransitionMouse() {
    if (transition) transition->enableMouseInteraction();
}

void Controller::disableTransitionMouse() {
    if (transition) transition->disableMouseInteraction();
}

void Controller::activateInteractions(const rt::Value& page) {
    std::vector<int> numbers;
    if (page.isNullish()) {
        for (const auto& shown : Page::displayedPages) numbers.push_back(shown->id);
    } else {
        numbers = pageNumbers(page);
    }
    // Stopping comes first because it covers the items of all pages, including those about to
    // start.
    if (auto renderer = Manager::getInstance().contentRenderer()) renderer->stopAllInteractions();
    // A negative number is taken as page 0; a number without a registered page is skipped.
    for (int no : numbers)
        if (auto p = registered(std::max(no, 0))) p->showInteractions();
}

// --- pages

PageProperties Controller::pageProperties(int no) const {
    PageProperties prop;
    auto doc = Manager::getInstance().configXML();
    if (!doc) return prop;
    // The exception, interaction and audio nodes below are handles into this document, not copies,
    // so they are usable only while it exists.
    prop.config = doc;
    prop.page = no;
    prop.source = attrText(*doc, "source");
    prop.pattern = attrText(*doc, "pattern");
    prop.zeroPad = numbers_.digits();
    prop.exception = lastNumbered(*doc, "exceptions", "page", no);
    prop.interaction = lastNumbered(*doc, "display", "page", no);
    for (pugi::xml_node audio : doc->document_element().child("content").children("pageAudio"))
        prop.pageAudio.push_back(audio);
    prop.width = numbers_.width();
    prop.height = numbers_.height();
    prop.pagesOffset = numbers_.pagesOffset();
    prop.pages = numbers_.pages();
    prop.pagetype = Manager::getInstance().config("pageType");
    prop.lpagetype = Manager::getInstance().config("lPageType");
    prop.remoteFolder = Manager::getInstance().config("remoteFolder");
    prop.ext = attrText(*doc, "ext");
    // An empty `ext` takes the loader's default extension without its first character.
    if (prop.ext.empty()) prop.ext = std::string(rt::Loader::kDefaultModuleExtension).substr(1);
    return prop;
}

std::shared_ptr<Page> Controller::preparePage(int no) {
    // pageProperties does not check the number, so the range is enforced here: with 10 pages, 0 to
    // 9 are accepted.
    if (no < 0 || no >= numbers_.pages()) return nullptr;
    return Page::make(pageProperties(no));
}

std::shared_ptr<Page> Controller::isMouseInsidePage(const std::shared_ptr<Page>& page) const {
    if (!page) return nullptr;
    const double w = numbers_.width();
    const double h = numbers_.height();
    // In the parent's coordinates the page's position and scale count: x 100, scaleX 0.5 and width
    // 800 accept a mouse x between 100 and 500. Both edges are excluded, so a border shared by two
    // pages belongs to neither.
    if (auto parent = page->parent()) {
        const double mx = parent->mouseX();
        const double my = parent->mouseY();
        const bool inside = mx > page->x() && my > page->y() && mx < page->x() + page->scaleX() * w &&
                            my < page->y() + page->scaleY() * h;
        return inside ? page : nullptr;
    }
    // Without a parent the page's own coordinates are used, where position and scale play no part.
    const double mx = page->mouseX();
    const double my = page->mouseY();
    return mx > 0 && my > 0 && mx < w && my < h ? page : nullptr;
}

// --- text

SearchResult Controller::search(const std::string& text, int startPage, int maxResults) const {
    SearchResult out;
    auto doc = Manager::getInstance().configXML();
    if (!doc || text.empty()) return out;  // an empty needle would match everywhere, for ever
    const std::u16string needle = rt::toUtf16(text);
    const std::vector<pugi::xml_node> elements = displayElements(*doc);
    // An index into the display elements, not a page's `no`; the results carry the `no`.
    size_t i = static_cast<size_t>(std::max(startPage, 0));
    // The limit is tested between elements only, so a page's hits are never split. With maxResults
    // 5 and pages of 3 and 4 hits, 7 come back.
    for (; i < elements.size() && static_cast<int>(out.result.size()) < maxResults; ++i) {
        const int page = numberOf(elements[i]);
        for (pugi::xml_node item : elements[i].children("text")) {
            const std::u16string plain = plainTextOf(item);
            // Advancing by one unit finds overlapping hits too: "aa" in "aaa" is found at 0 and 1.
            for (size_t at = plain.find(needle); at != std::u16string::npos; at = plain.find(needle, at + 1))
                out.result.push_back({page, rt::toUtf8(excerpt(plain, at, needle.size()))});
        }
    }
    // The first element not searched, which can be passed back as startPage to continue. It stays
    // unset once the last element has been searched.
    if (i < elements.size()) out.endPage = static_cast<int>(i);
    return out;
}

std::string Controller::getText(int page, int id, int start, int end) const {
    auto doc = Manager::getInstance().configXML();
    if (!doc) return "";
    // Only element nodes count, so comments and stray text in the config do not shift the ids.
    // Elements that repeat the page number add their children to the same list.
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node element : displayElements(*doc))
        if (numberOf(element) == page)
            for (pugi::xml_node child : element.children())
                if (child.type() == pugi::node_element) children.push_back(child);
    if (children.empty() || id < 0) return "";
    // A leading `no` is not an item: with children no, text, text, id 0 becomes index 1. The upper
    // bound is checked afterwards because it applies to the shifted index.
    if (std::string_view(children.front().name()) == "no") ++id;
    if (id < 0 || id >= static_cast<int>(children.size())) return "";
    const std::u16string plain = plainTextOf(children[static_cast<size_t>(id)]);
    const int first = std::max(start, 0);
    // `end` is inclusive and cut to the last unit: 1 to 99 of "Hello" gives 1 to 4, "ello". An
    // empty text makes this -1, so the test below returns "".
    const int last = std::min(end, static_cast<int>(plain.size()) - 1);
    if (first > last) return "";
    return rt::toUtf8(plain.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)));
}

// --- brightness, size, life

rt::Value Controller::getPageBrightness() const {
    // Read from the shared object, not from a page; without a store the result is an empty Value.
    rt::Value store = Manager::getInstance().getSharedOb();
    return store.isObject() ? store.get("data").get("pageBrightness") : rt::Value();
}

void Controller::changeBrightness(const rt::Value& value) { Page::changeBrightness(value); }

void Controller::updateSize() {
    if (transition) transition->updateSize();
    PageZoom::updateSize();  // a zoomed region follows the new frame
}

void Controller::refresh() {
    if (auto root = Manager::getInstance().root()) {
        // A root that was hidden before the call is visible after it.
        root->setVisible(false);
        root->setVisible(true);
    }
}

void Controller::dispose() {
    endTransition();
    // Cleared so that later navigation calls do nothing and the destructor does not end the
    // transition again.
    transition = nullptr;
    Page::dispose();  // also empties both load queues
    // Emptied without flushing, as the pages it names were dropped on the line above.
    interactionStack_.clear();
    if (auto renderer = Manager::getInstance().contentRenderer()) renderer->end();
}

}  // namespace engine
