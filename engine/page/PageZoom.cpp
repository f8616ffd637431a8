/*
 * Runs the zoom of one page region: lifts it out of its page into the host container, animates its
 * scale, pans it and puts it back. activate() makes sure the page is displayed,
 * reachedTargetPage() saves the region's place and starts the tween, and pageScaled() turns on
 * panning and controls. closeZoom() plays the tween backwards and pageDescaled() restores what was
 * saved. `factor` is the current scale and `targetFactor` the one aimed at; frames, pointers and
 * positions during the zoom are in host coordinates. Timers, tweens and listeners can outlast a
 * step, so each way out has to stop those still running.
 */
#include "engine/page/PageZoom.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/Disabler.h"
#include "engine/Manager.h"
#include "engine/PageNavigation.h"
#include "engine/content/ContentRenderer.h"
#include "engine/page/PageCore.h"
#include "engine/page/Page.h"
#include "engine/TransitionEvents.h"
#include "engine/page/PageWindow.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"

namespace engine {

namespace {

bool mobile() { return Manager::getInstance().isMobile(); }

const rt::Easing kInOut(rt::Easing::Family::Cubic, rt::Easing::Mode::InOut);

// The renderer's zoom-mode calls may fail without harm.
template <class Call>
void quietly(Call call) {
    try {
        if (auto renderer = Manager::getInstance().contentRenderer()) call(*renderer);
    } catch (...) {
    }
}

}  // namespace

PageZoom::PageZoom(PageCore& region)
    : controls({.close = [this] { closeZoom(); },
                .setFactor = [this](double f) { updateZoomFactor({.factor = f}); },
                .holdSlider =
                    [this](bool held) {
                        // While the slider is held, automatic panning follows without easing and
                        // dragging pauses. Letting go schedules a render at the scale reached.
                        disablePanTween = held;
                        if (!held) rerenderLater();
                    }}),
      pageRegion(region) {
    zContainer();
}

// The listeners capture a bare `this`, so they must be gone before the object is.
PageZoom::~PageZoom() { removeHandlers(); }

// The host is the root's parent, cached weakly and looked up again once it has expired. The result
// is null while there is no root or the root has no parent.
std::shared_ptr<rt::DisplayObjectContainer> PageZoom::zContainer() {
    if (zContainer_.expired())
        if (auto root = Manager::getInstance().root()) zContainer_ = root->parent();
    return zContainer_.lock();
}

// The configured area is in root coordinates and is converted by two corners, so the scale between
// root and host is included: with the root at scale 2, x 10 and width 100 become 20 and 200.
// Without root or host the raw numbers are returned.
PageZoom::Frame PageZoom::frame() {
    auto root = Manager::getInstance().root();
    auto host = zContainer();
    const double x = Manager::getInstance().param("x").toNumber(), y = Manager::getInstance().param("y").toNumber();
    const double w = Manager::getInstance().param("w").toNumber(), h = Manager::getInstance().param("h").toNumber();
    if (!root || !host) return {x, y, w, h};
    const rt::Point a = host->globalToLocal(root->localToGlobal({x, y}));
    const rt::Point b = host->globalToLocal(root->localToGlobal({x + w, y + h}));
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Restarting replaces a call still pending on the same timer. The check below lets callers capture
// a bare `this`, but it needs the zoom to be owned by a shared_ptr; otherwise the call would not
// run.
void PageZoom::restart(zentrik::TimeOut& timer, double ms, std::function<void()> call) {
    timer.kill();
    // A pending call outlives its handle: it must not reach a zoom that is gone.
    timer = zentrik::TimeOut(ms, [weak = weak_from_this(), call = std::move(call)] {
        if (weak.lock()) call();
    });
}

std::shared_ptr<PageCore> PageZoom::self() const {
    return std::static_pointer_cast<PageCore>(pageRegion.sharedObject());
}

// For callbacks that may fire after the zoom has gone. The lock also keeps the zoom alive while
// the method runs, even if that method drops the last outside reference.
std::function<void()> PageZoom::weakCall(void (PageZoom::*method)()) {
    std::weak_ptr<PageZoom> weak = weak_from_this();
    return [weak, method] {
        if (auto zoom = weak.lock()) ((*zoom).*method)();
    };
}

void PageZoom::log(const char* where, const std::exception& e) const {
    Manager::getInstance().log(std::string("PageZoom ") + where + " err: " + e.what());
}

// Multiplies the horizontal scales from the region up to, but not including, the host: 1.5 inside
// a parent at 0.5 gives 0.75. Vertical scales are not read, so the chain is taken to be scaled
// evenly.
double PageZoom::hostScale() const {
    auto host = zContainer();
    double scale = 1;
    for (const rt::DisplayObject* o = &pageRegion; o && o != host.get(); o = o->parent().get()) scale *= o->scaleX();
    return scale;
}

rt::Point PageZoom::hostOrigin() const {
    auto host = zContainer();
    const rt::Point global = pageRegion.localToGlobal({0, 0});
    return host ? host->globalToLocal(global) : global;
}

rt::Point PageZoom::pointerInHost() const {
    auto host = zContainer();
    return host ? rt::Point{host->mouseX(), host->mouseY()} : rt::Point{};
}

// The names must match the keys in the tweens' value lists, here and in setNumberProperty().
std::optional<double> PageZoom::numberProperty(std::string_view name) const {
    if (name == "factor") return factor;
    if (name == "glide") return glide_;
    return std::nullopt;
}

bool PageZoom::setNumberProperty(std::string_view name, double value) {
    if (name == "factor")
        factor = value;
    else if (name == "glide")
        glide_ = value;
    else
        return false;
    return true;
}

// --- geometry

rt::Point PageZoom::centredPosition(double scale) const {
    // A region larger than the frame gets a position before the frame's start: width 600 at scale
    // 2 in a frame from 0 to 1000 gives (1000 - 1200) / 2 = -100.
    const Frame f = frame();
    return {f.x + (f.w - pageRegion.w * scale) / 2, f.y + (f.h - pageRegion.h * scale) / 2};
}

// Maps the pointer's place in the frame to a pan position: at the frame's start the region's start
// is shown, at its end the region's end. For a frame from 0 to 1000 and a region 1200 long when
// scaled, pointer 250 gives -200 * 0.25 = -50. A pointer outside the frame is clamped, and a frame
// without length counts as ratio 0.
double PageZoom::scaledPosition(double pointer, double frameStart, double frameLength, double regionLength) const {
    const double ratio = frameLength > 0 ? std::clamp((pointer - frameStart) / frameLength, 0.0, 1.0) : 0;
    return frameStart + (frameLength - regionLength * targetFactor) * ratio;
}

// A region exactly as large as the frame does not count as fitting, but its pan range is then
// zero. The answer follows `targetFactor`, so that has to be up to date before asking.
bool PageZoom::fitsAreaX() const { return pageRegion.w * targetFactor < frame().w; }

bool PageZoom::fitsAreaY() const { return pageRegion.h * targetFactor < frame().h; }

// --- zoom-in

void PageZoom::activate(Request request) {
    try {
        // The state is saved before interaction is switched off, so that restoreNavigation()
        // brings back what held before the zoom.
        if (Manager::getInstance().disabler) {
            Manager::getInstance().disabler->preserveState();
            Manager::getInstance().disabler->disableInteraction();
        }
        onZoomed_ = std::move(request.onZoomed);
        onKill_ = std::move(request.onKill);
        // Without a positive factor the zoom goes slightly above the present scale: 0.75 becomes
        // 0.85.
        targetFactor = request.factor.value_or(0) > 0 ? *request.factor : hostScale() + 0.1;
        toKeepPageSliderFixed = false;
        // Targets and anchors left from an earlier zoom would pull the region away on the first
        // frames.
        panTargetX_.reset();
        panTargetY_.reset();
        anchorX_.reset();
        anchorY_.reset();
        // Set before any page change, so that finishNow() can also find a zoom still waiting for
        // its page.
        currentRegion_ = self();
        const int id = pageRegion.id;
        const bool shown = std::any_of(Page::displayedPages.begin(), Page::displayedPages.end(),
                                       [id](const auto& page) { return page && page->id == id; });
        auto navigation = Manager::getInstance().navigation.lock();
        if (!shown && navigation) {
            // The listener is in place before gotoPage(), in case the page is reached during that
            // call. The zoom then goes on in reachedTargetPage().
            auto arrived = weakCall(&PageZoom::reachedTargetPage);
            navigation->listen(TransitionEvents::TARGET_REACHED, [arrived](rt::Event&) { arrived(); }, true);
            navigation->gotoPage(id);
            return;
        }
        if (navigation) navigation->showPage(id);
        reachedTargetPage();
    } catch (const std::exception& e) {
        log("activate", e);
        abandon();
    }
}

// Gives interaction back and forgets the region, without calling onKill_.
void PageZoom::abandon() {
    restoreNavigation();
    currentRegion_.reset();
}

void PageZoom::reachedTargetPage() {
    try {
        auto* window = dynamic_cast<PageWindow*>(&pageRegion);
        // A window has to lie over its page before its origin and scale are measured below,
        // because the zoom starts from there.
        if (window)
            window->initializeScaling();
        else
            quietly([](ContentRenderer& r) { r.enterZoomMode(); });
        auto region = self();
        auto host = zContainer();
        if (!host) throw std::runtime_error("no host container");
        auto parent = region->parent();
        // Saved while the region is still in its own parent; once it has moved to the host, the
        // parent, child index and local position would be lost.
        initOb = {region->x(), region->y(), region->scaleX(), region->scaleY(),
                  parent ? parent->getChildIndex(*region) : 0, region->mask(), parent};
        // Also measured before the move. The same values are applied after addChild(), so the
        // region does not jump when it changes parent.
        startPoint = initPoint = hostOrigin();
        startFactor = initFactor = hostScale();
        // A window already at the target scale has nothing to animate and is dropped.
        if (window && startFactor == targetFactor) {
            dropUnzoomedWindow();
            return;
        }
        if (mobile() && !window) {
            pageRegion.unsmoothenHighRes();
            idleTimer_.kill();
        }
        host->addChild(region);
        region->setX(startPoint.x);
        region->setY(startPoint.y);
        region->setScaleX(startFactor);
        region->setScaleY(startFactor);
        // The mask belongs to the region's place on the page and would clip the enlarged picture.
        // It stays hidden until pageDescaled() puts it back.
        if (initOb.mask) {
            region->setMask(nullptr);
            initOb.mask->setVisible(false);
        }
        factor = startFactor;
        state = State::Scaling;
        const rt::Point dest = centredPosition(targetFactor);
        rt::Tween::to(shared_from_this(), kDuration * (mobile() ? 0.7 : 1),
                      {.values = {{"factor", targetFactor}},
                       .ease = kInOut,
                       .onUpdate = [this, dest] { updateZoom(dest.x, dest.y); },
                       .onComplete = weakCall(&PageZoom::pageScaled)});
        if (!mobile()) {
            const double half = kDuration / 2;
            // The blur rises to 9 in the first half and falls to 0 in the second. Both tweens run
            // on the same region, so neither may overwrite the other.
            rt::Tween::to(region, half, {.ease = {rt::Easing::Family::Cubic, rt::Easing::Mode::In},
                                         .overwrite = rt::TweenOverwrite::None,
                                         .blur = rt::TweenValues{{"blurX", 9}, {"blurY", 9}}});
            rt::Tween::to(region, half, {.ease = {rt::Easing::Family::Cubic, rt::Easing::Mode::Out},
                                         .delay = half,
                                         .overwrite = rt::TweenOverwrite::None,
                                         .blur = rt::TweenValues{{"blurX", 0}, {"blurY", 0}}});
        }
    } catch (const std::exception& e) {
        log("reachedTargetPage", e);
        abandon();
    }
}

void PageZoom::dropUnzoomedWindow() {
    pageRegion.removeFromDisplay();
    restoreNavigation();
    if (auto navigation = Manager::getInstance().navigation.lock()) navigation->refresh();
    currentRegion_.reset();
    // The callback is moved to a local first, so that an activate() called from it can store a new
    // one without replacing the function being run.
    if (auto onKill = std::move(onKill_)) onKill();
}

// Position follows scale: from 0.5 to 1.5, factor 1 means progress 0.5 and a place halfway between
// startPoint and the destination. An axis without a destination is left where it is.
void PageZoom::updateZoom(std::optional<double> destX, std::optional<double> destY) {
    try {
        pageRegion.setScaleX(factor);
        pageRegion.setScaleY(factor);
        // Equal start and target would divide by zero, so they count as finished, which puts the
        // region at its destination.
        const double progress = targetFactor == startFactor ? 1 : (factor - startFactor) / (targetFactor - startFactor);
        if (destX) pageRegion.setX(startPoint.x + (*destX - startPoint.x) * progress);
        if (destY) pageRegion.setY(startPoint.y + (*destY - startPoint.y) * progress);
        // A window's dark glow grows while it comes forward and fades on the way back.
        if (dynamic_cast<PageWindow*>(&pageRegion)) pageRegion.glow(kTargetGlow * progress * (mobile() ? 0.7 : 1));
    } catch (const std::exception& e) {
        log("updateZoom", e);
    }
}

void PageZoom::pageScaled() {
    try {
        // From here updateZoomFactor() and forceZoomClose() take effect; both ignore calls in
        // other states.
        state = State::Scaled;
        pageRegion.loadHighRes(mobile() ? 0.8 : 0);
        if (!mobile()) {
            controls.showCloseBtn();
            controls.showZoomSlider(targetFactor, pageRegion.scaleX());
            controls.showModeIcons(fitsAreaY());
        } else {
            refreshIdleTimer();
        }
        auto stage = pageRegion.stage();
        // Listeners added through the manager are also removed through its list, in
        // removeEngineListener(); the press listener belongs to the region itself.
        if (stage)
            frameListener_ = Manager::getInstance().addListener(stage, rt::Event::ENTER_FRAME, [this](rt::Event&) { enterFrame(); });
        if (mobile()) {
            if (stage) {
                using rt::MouseEvent;
                touchListeners_[0] =
                    Manager::getInstance().addListener(stage, MouseEvent::MOUSE_DOWN, [this](rt::Event&) { mobileMouseDown(); });
                touchListeners_[1] =
                    Manager::getInstance().addListener(stage, MouseEvent::MOUSE_MOVE, [this](rt::Event&) { mobileMouseMove(); });
                touchListeners_[2] =
                    Manager::getInstance().addListener(stage, MouseEvent::MOUSE_UP, [this](rt::Event&) { mobileMouseUp(); });
            }
        } else {
            panState = PanState::Auto;
            showPanMode();
            pressListener_ =
                pageRegion.addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) { mouseDown(); });
        }
        // Eases a region that is too tall from the centre towards the pointer, so that panning
        // does not begin with a jump.
        if (!fitsAreaY()) startGlide();
        if (onZoomed_) onZoomed_();
        rerenderLater();
    } catch (const std::exception& e) {
        log("pageScaled", e);
    }
}

// Each call pushes the smoothing back by the full idle time, so it waits for a pause.
void PageZoom::refreshIdleTimer() {
    restart(idleTimer_, kIdleMs, [this] { pageRegion.smoothenHighRes(); });
}

// Shares renderTimer_ with the de-render in pageDescaled(): whichever is scheduled last cancels
// the other, so a late zoomIn() cannot follow the close.
void PageZoom::rerenderLater() {
    restart(renderTimer_, kRerenderMs, [this] { pageRegion.zoomIn(); });
}

void PageZoom::startGlide() {
    const Frame f = frame();
    // The middle of the frame gives ratio 0.5 in scaledPosition(), which is the centred position
    // the zoom-in ended at.
    glide_ = f.y + f.h / 2;
    const double to = std::clamp(pointerInHost().y, f.y, f.y + f.h);
    rt::Tween::to(shared_from_this(), 0.5,
                  {.values = {{"glide", to}},
                   .ease = kInOut,
                   .onUpdate = [this, f] { pageRegion.setY(scaledPosition(glide_, f.y, f.h, pageRegion.h)); }});
}

// --- panning

void PageZoom::enterFrame(std::optional<double> forcedDivisor) {
    if (mobile()) {
        // Each frame covers 1/divisor of the way left, so the default of 1.2 closes most of the
        // gap at once, and 1 jumps to the target.
        const double divisor = disablePanTween ? 1 : forcedDivisor.value_or(1.2);
        touchPan(true, divisor);
        touchPan(false, divisor);
        return;
    }
    if (panState != PanState::Auto && panState != PanState::Drag) return;
    const Frame f = frame();
    const rt::Point pointer = pointerInHost();
    if (panState == PanState::Drag) {
        if (disablePanTween) return;
        auto parent = pageRegion.parent();
        if (!parent) return;
        // The offset stored at the press keeps the grabbed point under the pointer. Both
        // coordinates are the parent's, and the drag is not clamped to the frame.
        pageRegion.setX(parent->mouseX() + mouseInitX_);
        pageRegion.setY(parent->mouseY() + mouseInitY_);
        return;
    }
    // With divisor 2 half the distance is left after each frame: 100, 50, 25. An axis that fits is
    // skipped and keeps its centred position.
    const double divisor = disablePanTween ? 1 : forcedDivisor.value_or(2);
    if (!fitsAreaX()) {
        const double target = scaledPosition(pointer.x, f.x, f.w, pageRegion.w);
        pageRegion.setX(pageRegion.x() + (target - pageRegion.x()) / divisor);
    }
    if (!fitsAreaY()) {
        const double target = scaledPosition(pointer.y, f.y, f.h, pageRegion.h);
        pageRegion.setY(pageRegion.y() + (target - pageRegion.y()) / divisor);
    }
}

void PageZoom::touchPan(bool horizontal, double divisor) {
    const std::optional<double>& target = horizontal ? panTargetX_ : panTargetY_;
    if (!target || (horizontal ? fitsAreaX() : fitsAreaY())) return;
    const Frame f = frame();
    const double start = horizontal ? f.x : f.y;
    const double length = horizontal ? f.w : f.h;
    const double regionLength = (horizontal ? pageRegion.w : pageRegion.h) * targetFactor;
    // The region may be pulled up to 40 units past either edge: in a frame from 0 to 1000, a
    // region 1500 long may lie between -540 and 40.
    const double clamped = std::max(std::min(*target, start + 40), start + length - regionLength - 40);
    const double now = horizontal ? pageRegion.x() : pageRegion.y();
    const double moved = now + (clamped - now) / divisor;
    if (horizontal)
        pageRegion.setX(moved);
    else
        pageRegion.setY(moved);
}

// Remembers finger and region together for each axis that can pan, so that a move is measured from
// the press.
void PageZoom::mobileMouseDown() {
    const rt::Point finger = pointerInHost();
    if (!fitsAreaX()) anchorX_ = Anchor{finger.x, pageRegion.x()};
    if (!fitsAreaY()) anchorY_ = Anchor{finger.y, pageRegion.y()};
}

void PageZoom::mobileMouseMove() {
    auto root = Manager::getInstance().root();
    if (root && root->field("disableDrag").toBoolean()) return;
    const rt::Point finger = pointerInHost();
    // With the region at -100, a finger going from 300 to 340 sets the target to -60. The region
    // itself moves in touchPan() on the next frames.
    if (!fitsAreaX() && anchorX_) panTargetX_ = anchorX_->region + finger.x - anchorX_->finger;
    if (!fitsAreaY() && anchorY_) panTargetY_ = anchorY_->region + finger.y - anchorY_->finger;
}

// The targets stay, so the region still eases to its last one after the finger has lifted.
void PageZoom::mobileMouseUp() {
    if (!fitsAreaX()) anchorX_.reset();
    if (!fitsAreaY()) anchorY_.reset();
}

// Finds where the region must lie so that the point under the pivot stays there at the new scale.
// The pivot is in global coordinates. With an unscaled parent and the region at 0 with scale 1,
// pivot 200 and scale 2 move that point to 400, so the result is -200. There is no result on
// desktop or without a pivot.
std::optional<double> PageZoom::pivotedPosition(bool horizontal, double scale,
                                                const std::optional<rt::Point>& pivotPoint) {
    if (!mobile() || !pivotPoint) return std::nullopt;
    const rt::Point pivot = *pivotPoint;
    const double oldScale = pageRegion.scaleX();
    const rt::Point local = pageRegion.globalToLocal(pivot);
    // The new scale is applied just to measure with it and then undone; applying it for good is
    // left to updateZoom().
    pageRegion.setScaleX(scale);
    pageRegion.setScaleY(scale);
    const rt::Point moved = pageRegion.localToGlobal(local);
    pageRegion.setScaleX(oldScale);
    pageRegion.setScaleY(oldScale);
    auto parent = pageRegion.parent();
    const rt::Point origin{pageRegion.x(), pageRegion.y()};
    // The shift is taken in the parent's coordinates, because x and y are set there.
    const rt::Point shift = parent ? parent->globalToLocal(pivot) - parent->globalToLocal(moved)
                                   : rt::Point{pivot.x - moved.x, pivot.y - moved.y};
    return horizontal ? origin.x + shift.x : origin.y + shift.y;
}

// For a press that belongs to a slider: mouseMove() ignores movement until mouseUp() clears the
// flag, so the page is not dragged along.
void PageZoom::keepPageSliderFixed() {
    panState = PanState::Stop;
    toKeepPageSliderFixed = true;
}

void PageZoom::mouseDown() {
    if (Manager::getInstance().param("oldZoomStyle").toBoolean()) return;
    // A second press before the timer runs out closes the zoom; otherwise the timer forgets the
    // first one.
    if (clickedOnce_) {
        clickedOnce_ = false;
        closeZoom();
        return;
    }
    clickedOnce_ = true;
    restart(clickTimer_, kDoublePressMs, [this] { clickedOnce_ = false; });
    mouseMoved_ = false;
    if (auto parent = pageRegion.parent()) {
        mouseInitX_ = pageRegion.x() - parent->mouseX();
        mouseInitY_ = pageRegion.y() - parent->mouseY();
    }
    // Drops a pair left from a press whose release never arrived, so that handlers do not add up.
    removeStageHandlers();
    if (auto stage = pageRegion.stage()) {
        // The stage is listened to because the pointer may leave the region before it is released.
        moveListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_MOVE, [this](rt::Event&) { mouseMove(); });
        releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { mouseUp(); });
    }
}

void PageZoom::mouseMove() {
    if (toKeepPageSliderFixed) return;
    // Noted even when the height fits and nothing is dragged, so the release does not count as a
    // plain click.
    mouseMoved_ = true;
    if (fitsAreaY()) return;
    panState = PanState::Drag;
    showPanMode();
}

void PageZoom::mouseUp() {
    removeStageHandlers();
    // A drag ends in a stopped pan, while a click without movement switches between automatic and
    // stopped.
    if (mouseMoved_)
        panState = PanState::Stop;
    else
        panState = panState == PanState::Auto ? PanState::Stop : PanState::Auto;
    if (toKeepPageSliderFixed) {
        toKeepPageSliderFixed = false;
        panState = PanState::Stop;
    }
    showPanMode();
}

void PageZoom::showPanMode() {
    // The icons' frame labels name the modes; a stopped pan shows "pause".
    switch (panState) {
        case PanState::Auto:
            controls.setModeUI("auto");
            break;
        case PanState::Drag:
            controls.setModeUI("drag");
            break;
        case PanState::Stop:
            controls.setModeUI("pause");
            break;
        case PanState::None:
            break;
    }
}

// --- scale changes

void PageZoom::updateZoomFactor(const FactorRequest& request) {
    if (state != State::Scaled) return;  // the zoom-in or close animation owns the scale
    pageRegion.unsmoothenHighRes();
    refreshIdleTimer();
    // An increment multiplies the current factor and wins over an absolute one; with neither, the
    // scale stays.
    double scale = request.increment ? *request.increment * factor : request.factor.value_or(factor);
    if (mobile()) {
        // With initFactor 0.5, enlarging is held to 0.5 * 4.5 = 2.25 and shrinking to 0.5 * 1.65 =
        // 0.825, or to the current scale where that is lower.
        if (scale > factor) scale = std::min(scale, initFactor * 3 * 1.5);
        // A pinch-in never enlarges: the floor only holds while it lies below the current scale.
        if (scale < factor) scale = std::max(scale, std::min(factor, initFactor * 1.1 * 1.5));
    }
    // The old scale is kept as the start before it is overwritten. As `factor` then equals
    // `targetFactor`, updateZoom() sees progress 1 and goes straight to the destination. This also
    // has to precede fitsAreaX() and fitsAreaY(), which read the new target.
    startFactor = factor;
    targetFactor = factor = scale;
    const rt::Point centred = centredPosition(scale);
    std::optional<double> destX = centred.x, destY = centred.y;
    if (!fitsAreaX()) {
        destX = pivotedPosition(true, scale, request.pivot);
        // Moves the pan target along, since the old one would draw the region back on the next
        // frame.
        if (destX) panTargetX_ = destX;
    }
    if (!fitsAreaY()) {
        destY = pivotedPosition(false, scale, request.pivot);
        if (destY) panTargetY_ = destY;
    }
    startPoint = {pageRegion.x(), pageRegion.y()};
    updateZoom(destX, destY);
    // On mobile the divisor 1 applies the edge limits at once; on desktop the usual easing follows
    // the pointer.
    enterFrame(mobile() ? std::optional<double>(1) : std::nullopt);
}

// --- closing

void PageZoom::forceZoomClose() {
    if (state == State::Scaled) closeZoom();
}

void PageZoom::finishNow() {
    auto region = currentRegion();
    if (!region || !region->pz) return;
    PageZoom& zoom = *region->pz;
    // The zoom carries the factor and glide tweens, the region its blur. Both are stopped, and
    // pageDescaled() is called directly instead of by the closing tween.
    rt::Tween::killTweensOf(&zoom);
    rt::Tween::killTweensOf(region.get());
    zoom.removeHandlers();
    if (!mobile()) {
        try {
            zoom.controls.hide();
        } catch (...) {
        }
    }
    auto parent = region->parent();
    // A region not yet in the host has nothing saved in initOb for this zoom, so pageDescaled()
    // must not run on it.
    if (!parent || parent != zContainer()) {
        zoom.abandon();  // still waiting for the move to its page
        return;
    }
    zoom.restoreNavigation();
    zoom.pageDescaled();
}

void PageZoom::closeZoom() {
    // Panning has to stop first, or it would move the region against the closing tween.
    removeHandlers();
    refreshIdleTimer();
    pageRegion.unsmoothenHighRes();
    restoreNavigation();
    if (!mobile()) {
        try {
            controls.hide();
        } catch (...) {
        }
    }
    state = State::Closing;
    // Only the start values change and `targetFactor` stays, so progress runs from 1 down to 0 as
    // `factor` falls. Going from 2 to 0.5, factor 1.25 gives 0.5, halfway between the present
    // place and initPoint.
    startFactor = initFactor;
    startPoint = initPoint;
    const rt::Point dest{pageRegion.x(), pageRegion.y()};
    rt::Tween::to(shared_from_this(), kDuration,
                  {.values = {{"factor", initFactor}},
                   .ease = kInOut,
                   .onUpdate = [this, dest] { updateZoom(dest.x, dest.y); },
                   .onComplete = weakCall(&PageZoom::pageDescaled)});
    pageRegion.hideHighResPreloader();
}

void PageZoom::pageDescaled() {
    auto region = self();
    if (auto parent = initOb.parent.lock()) {
        // The parent may have lost children during the zoom, so the saved index is limited to its
        // current count.
        parent->addChildAt(region, std::min(initOb.index, parent->numChildren()));
    } else if (auto host = region->parent()) {
        host->removeChild(region);
    }
    // The saved values are local to the old parent, so they are applied after the region is back
    // in it.
    region->setX(initOb.x);
    region->setY(initOb.y);
    region->setScaleX(initOb.scaleX);
    region->setScaleY(initOb.scaleY);
    if (initOb.mask) {
        initOb.mask->setVisible(true);
        region->setMask(initOb.mask);
    }
    region->hideHighRes();
    quietly([](ContentRenderer& r) { r.exitZoomMode(); });
    // A window off its page has no other owner: the de-render keeps it until it has run, and
    // then lets go, so that the window does not hold itself.
    auto keep = std::make_shared<std::shared_ptr<PageCore>>(region);
    // Replaces a render still pending from the zoom. The wait also means that a new zoom's
    // rerenderLater() on this object can cancel the de-render.
    restart(renderTimer_, kDerenderMs, [this, keep] {
        pageRegion.zoomOut();
        keep->reset();
    });
    if (dynamic_cast<PageWindow*>(&pageRegion)) region->removeFromDisplay();
    // Cleared first, so that a zoom started from onKill is not forgotten.
    currentRegion_.reset();
    if (auto onKill = std::move(onKill_)) onKill();
    if (auto navigation = Manager::getInstance().navigation.lock()) navigation->refresh();
}

void PageZoom::restoreNavigation() const {
    if (Manager::getInstance().disabler) Manager::getInstance().disabler->restoreState();
}

void PageZoom::removeStageHandlers() {
    if (auto stage = pageRegion.stage()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
    }
    moveListener_ = releaseListener_ = 0;
}

void PageZoom::removeEngineListener(rt::ListenerId& id) {
    // Zero marks no listener, so removal can be repeated, as when the destructor follows
    // closeZoom().
    if (id == 0) return;
    Manager::getInstance().listeners.remove(id);
    id = 0;
}

void PageZoom::removeHandlers() {
    removeEngineListener(frameListener_);
    for (rt::ListenerId& id : touchListeners_) removeEngineListener(id);
    pageRegion.removeEventListener(std::exchange(pressListener_, 0));
    removeStageHandlers();
    // Without a pan mode, enterFrame() leaves the region alone on desktop.
    panState = PanState::None;
}

// --- size changes

void PageZoom::updateSize() {
    auto region = currentRegion();
    if (!region || !region->pz) return;
    const Frame f = frame();
    // Centres the region horizontally at the scale it is zoomed to; its vertical position is left
    // as it was.
    const double hostX = f.x + (f.w - region->w * region->pz->targetFactor) / 2;
    auto host = zContainer();
    auto parent = region->parent();
    if (!host || !parent) return;
    // The centre is computed in host coordinates, while x is set in the parent's, which may still
    // be the page.
    region->setX(parent->globalToLocal(host->localToGlobal({hostX, 0})).x);
    if (!Manager::getInstance().isMobile()) region->pz->controls.updateSize();
}

}  // namespace engine
