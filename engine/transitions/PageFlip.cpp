/*
 * Builds the display tree of the page flip, lays the pages of a spread into it and takes it down
 * again. init() comes first, since the layout uses its containers, buttons and shadows. showPage()
 * is the way back to rest: it stops a running turn, refills the three slot pairs from spreads_ and
 * sets state_ to Out. Pages come from Page::getPage() and can carry marks of an earlier turn, so
 * they are reset when placed and again in end(). After end(), showPage() and dispatchPageEvent()
 * do nothing.
 */
#include "engine/transitions/PageFlip.h"

#include <cmath>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/TransitionEvents.h"
#include "library/Func.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

namespace {

constexpr double kBtnSize = 90;
constexpr double kSmallBtnWidth = 25;
constexpr double kSmallBtnHeight = 300;
constexpr int kFrontLowerIndex = 2, kFrontUpperIndex = 3, kAboveBackIndex = 4, kAboveForeIndex = 5,
              kBackBackIndex = 0, kBackForeIndex = 1;

// Does nothing for a null object or one without a parent.
void takeOff(const std::shared_ptr<rt::DisplayObject>& object) {
    if (auto parent = object ? object->parent() : nullptr) parent->removeChild(object);
}

// The library's artwork, or an empty holder when the asset library does not have it.
std::shared_ptr<rt::DisplayObject> artwork(const char* className) {
    auto made = Manager::getInstance().newInstance(className);
    return made ? made : std::make_shared<rt::Sprite>();
}

}  // namespace

// Null for an empty holder such as artwork() makes when the library has no such class, so callers
// must test the result.
std::shared_ptr<rt::DisplayObject> PageFlip::shapeOf(const std::shared_ptr<rt::DisplayObject>& shadow) {
    auto holder = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(shadow);
    return holder && holder->numChildren() > 0 ? holder->getChildAt(0) : nullptr;
}

PageFlip::PageFlip() = default;

// Only the timers are stopped here; listeners, tweens and the display tree are taken down in
// end().
PageFlip::~PageFlip() {
    clickTimer_.kill();
    timer_.kill();
    precacheTimer_.kill();
    decacheTimer_.kill();
    releaseCacheTimer_.kill();
    prepareTimer_.kill();
}

bool PageFlip::mobile() const { return Manager::getInstance().isMobile(); }

bool PageFlip::alwaysSmooth() const { return Manager::getInstance().param("alwaysSmooth").toBoolean(); }

// --- set-up

void PageFlip::init(const TransitionSetup& setup) {
    setup_ = setup;
    spreads_ = Spreads(setup.pages, setup.rtl);
    container_ = std::make_shared<rt::Sprite>();
    container_->setName("PageFlip");
    // Without a root the tree is still built, but stays detached.
    if (setup_.root) setup_.root->addChild(container_);
    pageContainer_ = std::make_shared<rt::Sprite>();
    btnContainer_ = std::make_shared<rt::Sprite>();
    hcWrapper_ = std::make_shared<rt::Sprite>();
    container_->addChild(pageContainer_);
    container_->addChild(btnContainer_);

    for (int id = 0; id < 4; ++id) {
        auto btn = lib::Func::newSquare();
        // placeButton() reads this id back to find the corner, and subtracts the button's width
        // and height, so id and size are set before it is called.
        btn->setField("id", id);
        btn->setWidth(kBtnSize);
        btn->setHeight(kBtnSize);
        placeButton(*btn);
        btns_[size_t(id)] = btn;
        // On mobile the buttons exist only so that the sizing and visibility code can treat btns_
        // as full; they get no listeners and no parent, and presses are taken by the container
        // instead.
        if (mobile()) continue;
        btn->setAlpha(0);
        listenToButtons(*btn);
        btnContainer_->addChild(btn);
    }

    psTop_ = artwork("PageShadowTop");
    psBottom_ = artwork("PageShadowBottom");
    for (const auto& shadow : {psTop_, psBottom_}) {
        // The fold across one page is at most its diagonal, which is shorter than W + H: for 400
        // by 600, 721 against 1000.
        if (auto shape = shapeOf(shadow)) shape->setHeight(W() + H());
        shadow->setMouseEnabled(false);
        if (auto holder = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(shadow)) holder->setMouseChildren(false);
        if (mobile()) shadow->setVisible(false);
    }
    spineShadow_ = artwork("SpineShadow");
    spineShadow_->setHeight(H());
    spineShadow_->setX(W());
    spineShadow_->setMouseEnabled(false);

    upperMask_ = std::make_shared<rt::Shape>();
    lowerMask_ = std::make_shared<rt::Shape>();
    frontMask_ = std::make_shared<rt::Shape>();
    for (const auto& mask : {upperMask_, lowerMask_, frontMask_}) mask->setAlpha(0);

    if (mobile()) {
        // The container belongs to this object and holds the listener, so a strong pointer here
        // would keep both alive in a cycle.
        std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
        containerPressListener_ = container_->addEventListener(rt::MouseEvent::MOUSE_DOWN, [weak](rt::Event&) {
            if (auto flip = weak.lock()) flip->mouseDown();
        });
    }
    adjustSize();
}

void PageFlip::placeButton(rt::Sprite& btn) const {
    const CornerLocation loc = CornerLocation::ofButton(int(btn.field("id").toNumber()));
    btn.setX(loc.right ? 2 * W() - btn.width() : 0);
    btn.setY(loc.bottom() ? H() - btn.height() : 0);
}

// Reads front_, so it must follow layOutSlots(). A hard page gets a narrow, tall strip at its
// edge; a soft page or an empty slot gets the square.
void PageFlip::sizeButtons() {
    for (int id = 0; id < 4; ++id) {
        auto& btn = *btns_[size_t(id)];
        const CornerLocation loc = CornerLocation::ofButton(id);
        const auto& page = loc.right ? front_.right : front_.left;
        const bool hard = page && page->isHard();
        btn.setWidth(hard ? kSmallBtnWidth : kBtnSize);
        btn.setHeight(hard ? kSmallBtnHeight : kBtnSize);
        placeButton(btn);
    }
}

// --- layout

std::shared_ptr<Page> PageFlip::setPageLayout(int n, double x, double y, int index) {
    auto page = Page::getPage(n);
    // A number without a page leaves its slot empty, which is why users of the slots test for
    // null.
    if (!page) return nullptr;
    page->setX(rt::roundHalfUp(x));
    page->setY(rt::roundHalfUp(y));
    page->setRotation(0);
    page->reset();
    if (page->isHard())
        applyBevel(*page);
    else
        page->clearFilters();
    page->setAlwaysSmooth(alwaysSmooth());
    page->removeOverlayCategory("shadow");
    // An index past the end is appended, so after this step the depths may differ from the
    // requested ones; stackSlots() settles the order.
    if (index < pageContainer_->numChildren())
        pageContainer_->addChildAt(page, index);
    else
        pageContainer_->addChild(page);
    return page;
}

void PageFlip::forEachSlot(const std::function<void(const std::shared_ptr<Page>&)>& f) const {
    for (const SlotPair* pair : {&above_, &front_, &back_})
        for (const auto& page : {pair->left, pair->right})
            if (page) f(page);
}

std::shared_ptr<Page> PageFlip::slotPage(const SlotPair& pair, const CornerLocation& loc) const {
    return loc.right ? pair.right : pair.left;
}

// For right-to-left books the two sides swap their places in the order, so the right page of each
// pair is laid first.
void PageFlip::layOutSlots(int pageNo) {
    const Spreads::Slots s = spreads_.slots(pageNo, gotoPageNo_);
    const bool rtl = setup_.rtl;
    // In the order of the layout table: front lower and upper, above back and fore, back back and fore.
    auto place = [&](int n, bool right, int index) { return setPageLayout(n, right ? W() : 0, 0, index); };
    front_ = {};
    above_ = {};
    back_ = {};
    (rtl ? front_.right : front_.left) = place(rtl ? s.frontRight : s.frontLeft, rtl, kFrontLowerIndex);
    (rtl ? front_.left : front_.right) = place(rtl ? s.frontLeft : s.frontRight, !rtl, kFrontUpperIndex);
    (rtl ? above_.right : above_.left) = place(rtl ? s.aboveRight : s.aboveLeft, rtl, kAboveBackIndex);
    (rtl ? above_.left : above_.right) = place(rtl ? s.aboveLeft : s.aboveRight, !rtl, kAboveForeIndex);
    (rtl ? back_.right : back_.left) = place(rtl ? s.backRight : s.backLeft, rtl, kBackBackIndex);
    (rtl ? back_.left : back_.right) = place(rtl ? s.backLeft : s.backRight, !rtl, kBackForeIndex);
}

void PageFlip::stackSlots() {
    const bool rtl = setup_.rtl;
    // Bottom to top: back pair, front pair, spine shadow, above pair. Adding a child again moves
    // it to the top, so one pass in this order sorts them all. Objects outside pageContainer_ are
    // skipped, not added.
    const std::shared_ptr<rt::DisplayObject> order[] = {
        rtl ? back_.right : back_.left,   rtl ? back_.left : back_.right, rtl ? front_.right : front_.left,
        rtl ? front_.left : front_.right, spineShadow_,                   rtl ? above_.right : above_.left,
        rtl ? above_.left : above_.right,
    };
    for (const auto& object : order)
        if (object && object->parent() == pageContainer_) pageContainer_->addChild(object);
}

void PageFlip::showPage(int pageNo, bool firstRun) {
    if (ended_ || !pageContainer_) return;
    // The frame handler has to stop before the slots it moves are replaced.
    stopTurn();
    pageNo = Page::oddify(pageNo);
    derasterize();
    // These are still the above pages of the old layout; once layOutSlots() has run, they can no
    // longer be reached through above_.
    for (const auto& page : {above_.left, above_.right})
        if (page) page->unsmoothenContent();
    forEachSlot([](const std::shared_ptr<Page>& page) { page->removeFromDisplay(); });

    // The previous spread may have hidden other corners, so all are shown before this spread's are
    // hidden.
    for (const auto& btn : btns_) btn->setVisible(true);
    for (int id : spreads_.hiddenButtons(pageNo)) btns_[size_t(id)]->setVisible(false);

    pageContainer_->removeChildren();
    // stackSlots() raises only what is already in pageContainer_, so the shadow and the pages are
    // handled before it.
    showSpineShadow(pageNo);
    layOutSlots(pageNo);
    stackSlots();
    for (const auto& page : {front_.left, front_.right})
        if (page) page->setMask(nullptr);
    sizeButtons();
    // The layout above takes the number as oddify() gives it, even below zero; the cover placement
    // and the event below get at least 0.
    if (pageNo < 0) pageNo = 0;

    const bool smoothAlready = alwaysSmooth();
    for (const auto& page : {above_.left, above_.right}) {
        if (!page) continue;
        // The above pages are placed and smoothed now but kept off the display while the book is
        // at rest.
        page->removeFromDisplay();
        if (!smoothAlready) page->smoothenContent();
    }
    rotatingPage_ = nullptr;
    underneathPage_ = nullptr;
    state_ = State::Out;
    substate_ = Substate::None;

    // This list is shared by all users of Page, so it is rebuilt for each layout. Only the front
    // pair counts as displayed, right page first.
    Page::displayedPages.clear();
    for (const auto& page : {front_.right, front_.left})
        if (page) Page::displayedPages.push_back(page);
    if (mobile())
        for (const auto& page : {back_.left, back_.right})
            if (page) page->removeFromDisplay();

    // The first layout puts the book in place at once, without a slide, and announces its page;
    // later calls leave both to their callers.
    if (firstRun) {
        handleCoverPageTween(pageNo, {.force = true, .noTween = true});
        dispatchPageEvent(TransitionEvents::NEW_PAGE, pageNo);
    }
    precacheTimer_.kill();
    // The mobile cache waits 2000 ms after a layout, the neighbouring pages 1000 ms.
    if (mobile()) restartPrecache(2 * kPrecacheIntervalMs);
    restartPrepare(kPrepareDelayMs);
}

void PageFlip::dispatchPageEvent(const char* type, int n) {
    if (ended_) return;
    dispatchEvent(zentrik::DynamicEvent(type, spreads_.payload(n)));
}

// Next and Prev count from the current page, two pages a spread: from page 5 they ask oddify() for
// 7 and 3. Flip and Return keep the current spread. Prev from page 1 asks for -1, and the final
// max() keeps the result from going below 0.
int PageFlip::targetPage() const {
    const int current = Page::currentPage().value_or(0);
    int target = Page::oddify(current);
    switch (substate_) {
        case Substate::Next:
            target = Page::oddify(current + 2);
            break;
        case Substate::Prev:
            target = Page::oddify(current - 2);
            break;
        case Substate::Goto:
            target = Page::oddify(gotoPageNo_.value_or(0));
            break;
        default:
            break;
    }
    return std::max(target, 0);
}

std::optional<CurlPoint> PageFlip::latest() const {
    // Half a position is no position: both coordinates must be set.
    if (!latestX_ || !latestY_) return std::nullopt;
    return CurlPoint{*latestX_, *latestY_};
}

// --- input switch

void PageFlip::disableMouseInteraction() { mouseInteractionEnabled_ = false; }

void PageFlip::enableMouseInteraction() { mouseInteractionEnabled_ = true; }

// --- end

void PageFlip::stopTurn() {
    // Can be called at any time, also before init() or twice in a row, because the id is cleared
    // after removal.
    if (frameListener_ && container_) container_->removeEventListener(frameListener_);
    frameListener_ = 0;
    enterFrameActive_ = false;
}

void PageFlip::end() {
    if (ended_) return;
    precacheTimer_.kill();
    decacheTimer_.kill();
    // Everything else this transition started stops too: the pages now belong to the next one.
    timer_.kill();
    clickTimer_.kill();
    releaseCacheTimer_.kill();
    prepareTimer_.kill();
    stopTurn();
    stopListeningToStage();
    for (const auto& tween : {spineTween_, coverTween_})
        if (tween) tween->kill();
    clearHardCoverWrapper();
    // The slots must still be filled here, so that each page loses its turn's transform and
    // shadows before another transition shows it.
    forEachSlot([](const std::shared_ptr<Page>& page) {
        page->reset();
        page->removeOverlayCategory("shadow");
    });
    // Set before the container test, so that a transition that was never initialised also counts
    // as ended.
    ended_ = true;
    if (!container_) return;
    if (containerPressListener_) container_->removeEventListener(containerPressListener_);
    containerPressListener_ = 0;
    takeOff(container_);
    takeOff(btnContainer_);
    // init() creates the container and all four buttons together, so past the container test none
    // of them is null.
    for (const auto& btn : btns_)
        for (const char* type : {rt::MouseEvent::MOUSE_OVER, rt::MouseEvent::MOUSE_OUT, rt::MouseEvent::MOUSE_DOWN})
            btn->removeAllEventListeners(type);
    btnContainer_->removeChildren();
    pageContainer_->removeChildren();
    Page::displayedPages.clear();
}

}  // namespace engine
