/*
 * Moves a strip of pages sideways behind a mask and reports where it stops. Calls and drag
 * releases meet in tweenToPage(), whose finished tween runs endAction() and then announce(), which
 * sends the arrival events. The current page is read from Page, while targetPage_ holds where the
 * strip is heading, so the two differ during a move. moveOpen_ remembers that a started move still
 * owes its arrival, even after its tween has been stopped. init() must come first, since it builds
 * the sprites the moves work on.
 */
#include "engine/transitions/PageSlide.h"

#include <algorithm>
#include <cmath>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/TransitionEvents.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"
#include "runtime/values/Value.h"

namespace engine {

namespace {

constexpr double kBaseDuration = 0.4;
constexpr double kDurationPerPage = 0.07;
constexpr double kMaxDuration = 1.5;

void takeOff(const std::shared_ptr<rt::DisplayObject>& object) {
    if (auto parent = object ? object->parent() : nullptr) parent->removeChild(object);
}

// Timers, tweens and listeners capture this weak handle and lock it when they fire, so a callback
// that outlives the transition does nothing and does not keep it alive.
template <class T>
std::weak_ptr<T> weakOf(T& object) {
    return std::static_pointer_cast<T>(object.sharedDispatcher());
}

}  // namespace

PageSlide::PageSlide() = default;

PageSlide::~PageSlide() {
    precacheTimer_.kill();
    decacheTimer_.kill();
    stopTween();
}

bool PageSlide::mobile() const { return setup_.mg && setup_.mg->isMobile(); }

int PageSlide::currentPage() const { return Page::currentPage().value_or(0); }

// --- set-up and fit

void PageSlide::init(const TransitionSetup& setup) {
    setup_ = setup;
    container_ = std::make_shared<rt::Sprite>();
    container_->setName("PageSlide");
    // The mask has the size of one page and shares the container with the strip, so scaling the
    // container fits window and pages together.
    pageMask_ = std::make_shared<rt::Sprite>();
    pageMask_->graphics().beginFill(0x000000, 1);
    pageMask_->graphics().drawRect(0, 0, setup_.width, setup_.height);
    pageMask_->graphics().endFill();
    pageContainer_ = std::make_shared<rt::Sprite>();
    pageContainer_->setMask(pageMask_);
    container_->addChild(pageMask_);
    container_->addChild(pageContainer_);
    if (setup_.root) setup_.root->addChild(container_);
    adjustSize();
    auto weak = weakOf(*this);
    pressListener_ = container_->on<rt::MouseEvent>(rt::MouseEvent::MOUSE_DOWN, [weak](rt::MouseEvent& e) {
        if (auto slide = weak.lock()) slide->mouseDown(e);
    });
}

void PageSlide::updateSize() { adjustSize(); }

void PageSlide::adjustSize() {
    if (!setup_.mg || !container_ || setup_.width <= 0 || setup_.height <= 0) return;
    const double frameW = setup_.mg->param("w").toNumber();
    const double frameH = setup_.mg->param("h").toNumber();
    if (!(frameW > 0) || !(frameH > 0)) return;
    // The smaller ratio wins, so the whole page fits. A 400 x 600 page in a 1000 x 900 frame has
    // ratios 2.5 and 1.5 and gets 1.5; with bestfit that drops to 1, and the page sits at x 300, y
    // 150.
    double scale = frameW / setup_.width > frameH / setup_.height ? frameH / setup_.height : frameW / setup_.width;
    if (setup_.bestfit && scale > 1) scale = 1;
    container_->setScaleX(scale);
    container_->setScaleY(scale);
    container_->setX((frameW - setup_.width * scale) / 2);
    container_->setY((frameH - setup_.height * scale) / 2);
}

// --- layout

double PageSlide::offsetFor(int pageNo) const {
    return setup_.rtl ? (pageNo + 1) * setup_.width : -pageNo * setup_.width;
}

// The exact negative of offsetFor(), so slot plus offset is 0 and the page lands in the window.
// With width 400, page 2 lies at 800 and needs the strip at -800; right to left it lies at -1200
// and needs 1200.
double PageSlide::slotFor(int pageNo) const {
    return setup_.rtl ? -(pageNo + 1) * setup_.width : pageNo * setup_.width;
}

// Half a unit of tolerance, because x is a fraction after tweens and drags and may not match the
// offset exactly.
bool PageSlide::stripShows(int pageNo) const {
    return std::abs(pageContainer_->x() - offsetFor(pageNo)) < 0.5;
}

int PageSlide::getMostVisiblePage() const {
    const double x = pageContainer_ ? pageContainer_->x() : 0;
    const double w = setup_.width;
    if (!(w > 0)) return 0;  // pages without a size: no page is more visible than the first
    // Adding half a page before the floor rounds to the nearest slot. Left to right with width
    // 400, x = -500 gives floor(-300 / 400) = -1, so page 1.
    const int page = setup_.rtl ? rt::toIntSafe(std::floor((x - w / 2) / w)) : -rt::toIntSafe(std::floor((x + w / 2) / w));
    if (page <= 0) return 0;
    return std::min(page, setup_.pages - 1);
}

void PageSlide::setPageLayout(int pageNo, double x, double y, int childIndex) {
    auto page = Page::getPage(pageNo);
    // Callers ask for neighbours past either end of the book; a number that yields no page is
    // skipped.
    if (!page) return;
    page->setX(x);
    page->setY(y);
    page->setRotation(0);
    page->reset();
    page->clearFilters();
    if (pageContainer_->numChildren() > childIndex)
        pageContainer_->addChildAt(page, childIndex);
    else
        pageContainer_->addChild(page);
}

void PageSlide::showPageContent(int pageNo) {
    for (int p : {pageNo, pageNo + 1, pageNo - 1}) setPageLayout(p, slotFor(p), 0, 0);
    pageContainer_->setX(offsetFor(pageNo));
}

void PageSlide::showPage(int pageNo, bool firstRun) {
    if (!pageContainer_) return;
    showPageContent(pageNo);
    targetPage_ = pageNo;
    Page::displayedPages.clear();
    if (auto page = Page::madePage(pageNo)) Page::displayedPages.push_back(page);
    // Only the first showing sends the event from here; after a move it comes from announce().
    if (firstRun) dispatchEvent(zentrik::DynamicEvent(TransitionEvents::NEW_PAGE, pageNo));
    precacheTimer_.kill();
    if (mobile()) restartPrecache(kPrecacheStartMs);
}

// --- moves

void PageSlide::nextPage() {
    // Outside a drag the step counts from targetPage_, not from the current page. On desktop, a
    // second call while page 3 is current and still the most visible passes endAction() without an
    // event, so the targets run 4, then 5. A drag may have halted a move to some other target, so
    // there the count restarts from the current page.
    if (targetPage_ >= setup_.pages - 1) return;
    if (state_ == "drag")
        targetPage_ = currentPage();
    else
        endAction();
    ++targetPage_;
    // Set before tweenToPage(), which clears it again when there is no move to make.
    state_ = "next";
    tweenToPage(targetPage_);
}

void PageSlide::prevPage() {
    if (targetPage_ <= 0) return;
    if (state_ == "drag")
        targetPage_ = currentPage();
    else
        endAction();
    --targetPage_;
    state_ = "prev";
    tweenToPage(targetPage_);
}

void PageSlide::gotoPage(int pageNo, bool quick) {
    if (!pageContainer_) return;
    state_ = "goto";
    // Unlike nextPage(), this does not settle the halted move. moveOpen_ stays set, so even a
    // go-to to the current page runs and sends the arrival still owed.
    stopTween();
    // The inner max keeps the upper bound from falling below 0 in an empty book, which std::clamp
    // does not allow.
    pageNo = std::clamp(pageNo, 0, std::max(setup_.pages - 1, 0));
    targetPage_ = pageNo;
    tweenToPage(pageNo, quick ? std::optional<double>(kQuickDuration) : std::nullopt);
}

double PageSlide::moveDuration(int pageNo) const {
    const int range = std::abs(pageNo - currentPage());
    // Three pages take 0.4 + 3 * 0.07 = 0.61 s; from 16 pages on the limit of 1.5 s holds. Mobile
    // halves the result.
    double seconds = std::min(kBaseDuration + kDurationPerPage * range, kMaxDuration);
    return mobile() ? seconds / 2 : seconds;
}

void PageSlide::tweenToPage(int pageNo, std::optional<double> duration) {
    // On desktop a move to the current page is not made, unless the strip is off it or a move is
    // still open: then it settles there and is announced.
    if (!mobile() && pageNo == currentPage() && !moveOpen_ && stripShows(pageNo)) {
        state_.clear();  // nothing is under way
        return;
    }
    if (mobile()) rasterize();
    const int from = std::min(pageNo, currentPage());
    const int to = std::max(pageNo, currentPage());
    const double seconds = duration ? *duration : moveDuration(pageNo);

    stopTween();
    auto weak = weakOf(*this);
    tween_ = rt::Tween::to(pageContainer_, seconds,
                           {.values = {{"x", offsetFor(pageNo)}},
                            .ease = rt::Easing(rt::Easing::Family::Cubic, rt::Easing::Mode::Out),
                            .onComplete = [weak, pageNo] {
                                auto slide = weak.lock();
                                if (!slide) return;
                                // Cleared before endAction(), because a listener to the arrival
                                // events may start a new move, and clearing afterwards would wipe
                                // that move's tween and state.
                                slide->tween_ = nullptr;
                                slide->state_.clear();
                                slide->endAction(pageNo);
                            }});
    // Lays out each page between the two ends, so a go-to from 2 to 5 slides over 3 and 4 instead
    // of gaps.
    for (int p = from; p <= to; ++p) setPageLayout(p, slotFor(p), 0, 0);
    moveOpen_ = true;
    dispatchEvent(rt::Event(TransitionEvents::TRANSITION_STARTED));
}

void PageSlide::endAction(std::optional<int> pageNo) {
    // Bitmaps are dropped a moment after the arrival. A rasterize() for a following move cancels
    // this timer, so the pages it needs are not cleaned away under it.
    decacheTimer_.kill();
    auto weak = weakOf(*this);
    decacheTimer_ = zentrik::TimeOut(kDecacheIntervalMs, [weak] {
        if (auto slide = weak.lock()) slide->derasterize();
    });
    // A finished move always arrives; settling before a new move announces only a page change
    // (and, on mobile, the current page again).
    const int page = pageNo ? *pageNo : getMostVisiblePage();
    if (!pageNo && !mobile() && page == currentPage()) return;
    announce(page);
}

void PageSlide::announce(int pageNo) {
    // Reset before the events go out, so a move started by a listener keeps its own flag.
    moveOpen_ = false;
    dispatchEvent(zentrik::DynamicEvent(TransitionEvents::NEW_PAGE, pageNo));
    dispatchEvent(zentrik::DynamicEvent(TransitionEvents::TARGET_REACHED, pageNo));
}

// Leaves moveOpen_ alone: a move stopped here still owes its arrival events.
void PageSlide::stopTween() {
    if (tween_) tween_->kill();
    tween_ = nullptr;
}

// --- pointer

void PageSlide::disableMouseInteraction() { mouseInteractionEnabled_ = false; }

void PageSlide::enableMouseInteraction() { mouseInteractionEnabled_ = true; }

void PageSlide::callHook(const char* name) {
    Manager::getInstance().hook(name, {hookObject("PageSlide")});
}

void PageSlide::mouseDown(const rt::MouseEvent& event) {
    // A second press during the first is ignored, or it would overwrite the listener ids and the
    // first pair could no longer be removed.
    if (!mouseInteractionEnabled_ || mouseIsDown_) return;
    auto stage = container_->stage();
    if (!stage) return;
    auto weak = weakOf(*this);
    // Remembered so that the release takes the listeners off the same stage, even if the container
    // has left it by then.
    pointerStage_ = stage;
    moveListener_ = stage->on<rt::MouseEvent>(rt::MouseEvent::MOUSE_MOVE, [weak](rt::MouseEvent& e) {
        if (auto slide = weak.lock()) slide->mouseMove(e);
    });
    upListener_ = stage->on<rt::MouseEvent>(rt::MouseEvent::MOUSE_UP, [weak](rt::MouseEvent&) {
        if (auto slide = weak.lock()) slide->mouseUp();
    });
    initMouseX_ = event.stageX();
    initPageContainerX_ = pageContainer_->x();
    mouseIsDown_ = true;
    movedOffset_ = false;
    stopTween();  // a move under way halts where it is
    callHook("manualFlipStart");
}

void PageSlide::mouseMove(const rt::MouseEvent& event) {
    // Switching interaction off in the middle of a drag freezes the strip, but the release is
    // still handled by mouseUp().
    if (!mouseInteractionEnabled_ || !mouseIsDown_) return;
    const double travel = event.stageX() - initMouseX_;
    if (!movedOffset_) {
        if (std::abs(travel) <= kDragThreshold) return;
        movedOffset_ = true;
        for (int p : {targetPage_, targetPage_ + 1, targetPage_ - 1})
            if (auto page = Page::getPage(p)) page->precache(setup_.height);
        rasterize();
        state_ = "drag";
    }
    const double limit = setup_.width + kDragOvershoot;
    // Measured from where the press began, not from the last event, so rounding cannot build up.
    // With width 400 the pull ends at 420 either way.
    const double wanted = initPageContainerX_ + std::clamp(travel, -limit, limit);
    const double x = pageContainer_->x();
    // Desktop covers half of the remaining way at each event: towards 100 from 0 it goes to 50,
    // then 75. Mobile stays right under the finger.
    pageContainer_->setX(mobile() ? wanted : x + (wanted - x) / 2);
}

void PageSlide::mouseUp() {
    // The release of an accepted press always ends it, so a halted move never stays open.
    stopFollowingPointer();
    mouseIsDown_ = false;
    if (!movedOffset_) {
        // A press without a drag may have halted a move or left the strip between pages; only then
        // is there something to finish.
        if (moveOpen_ || !stripShows(getMostVisiblePage())) tweenToPage(getMostVisiblePage());
        return;
    }
    movedOffset_ = false;
    tweenToPage(getMostVisiblePage());
    callHook("manualFlipEnd");
}

// Does nothing harmful without a press: the stage handle is empty then, so end() can call it at
// any time.
void PageSlide::stopFollowingPointer() {
    if (auto stage = pointerStage_.lock()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(upListener_);
    }
    pointerStage_.reset();
    moveListener_ = upListener_ = 0;
}

// --- bitmaps while moving

void PageSlide::rasterize() {
    decacheTimer_.kill();
    const int current = currentPage();
    for (int p : {current, targetPage_, targetPage_ + 1, targetPage_ - 1})
        if (auto page = Page::getPage(p)) page->rasterize();
}

void PageSlide::derasterize() {
    const int current = currentPage();
    std::vector<std::shared_ptr<PageCore>> kept;
    // Uses madePage() where rasterize() uses getPage(), and hands the current page and its
    // neighbours to the clean-up as the ones to keep.
    for (int p : {current, current + 1, current - 1})
        if (auto page = Page::madePage(p)) kept.push_back(page);
    Page::cleanCache(kept);
}

void PageSlide::restartPrecache(double delayMs) {
    precacheTimer_.kill();
    auto weak = weakOf(*this);
    precacheTimer_ = zentrik::TimeOut(delayMs, [weak] {
        if (auto slide = weak.lock()) slide->precache();
    });
}

// Handles one page per pass, so the work is spread out: around page 4 the order is 4, 5, 3, a
// second apart. Once none is left it looks again every six seconds, until showPage(), end() or the
// destructor kills the timer.
void PageSlide::precache() {
    const int current = currentPage();
    for (int p : {current, current + 1, current - 1}) {
        auto page = Page::madePage(p);
        if (!page || page->cached()) continue;
        page->precache();
        restartPrecache(kPrecacheIntervalMs);
        return;
    }
    restartPrecache(kPrecacheIdleMs);
}

// --- end

void PageSlide::end() {
    precacheTimer_.kill();
    decacheTimer_.kill();
    stopTween();
    stopFollowingPointer();
    mouseIsDown_ = false;
    // Without init() there are no sprites to take down, but the timers and the tween above are
    // stopped in either case.
    if (!container_) return;
    container_->removeEventListener(pressListener_);
    takeOff(container_);
    takeOff(pageMask_);
    takeOff(pageContainer_);
    pageContainer_->removeChildren();
}

}  // namespace engine
