// The turn engine of the page curl: a turn's set-up and the corner's motion, one step per tick.
#include <cmath>
#include <random>
#include <utility>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"
#include "engine/TransitionEvents.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/events/Event.h"
#include "runtime/time/Scheduler.h"

namespace engine {

namespace {

constexpr double kTicksPerSecond = 30;
constexpr int kMostTicksPerFrame = 3;  // a stalled display catches up this far, no further
// Divisors of the distance left to the pointer: a soft corner covers a sixth of it per tick and a
// hard board a fiftieth, so a larger number means a slower approach.
constexpr double kHoverDivisor = 6, kHardHoverDivisor = 50;
constexpr double kHardDragDivisor = 3, kHardTouchDivisor = 1.2;
constexpr double kAutoDipBase = 40, kAutoDipRange = 40;
constexpr double kAutoDipShare = 0.4;
constexpr double kFarEdgeSnap = 0.2;

// Numbers ticks on the scheduler's clock. The small addend keeps a time that falls on a tick, but
// divides to something like 2.9999999, from counting as tick 2.
int64_t tickIndex(double nowMs) { return int64_t(std::floor(nowMs / PageFlip::kTickMs + 1e-6)); }

// Turns seconds into steps of cornerMove: 0.5 seconds is 15 ticks.
double frames(double seconds) { return seconds * kTicksPerSecond; }

// Positions are compared in whole tenths, so 799.96 and 800 both give 8000 and a tiny remainder
// cannot keep a turn from arriving.
long tenths(double v) { return long(rt::roundHalfUp(v * 10)); }

double randomUnit() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0, 1)(generator);
}

void drawPolygon(rt::Shape& shape, const std::vector<CurlPoint>& points) {
    auto& g = shape.graphics();
    g.clear();
    // An empty list leaves the shape cleared, which is how redraw blanks a mask it does not need.
    if (points.empty()) return;
    g.beginFill(0xFF0000, 1);
    g.moveTo(points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i) g.lineTo(points[i].x, points[i].y);
    g.endFill();
}

}  // namespace

CurlPoint PageFlip::pointer() const { return {pageContainer_->mouseX(), pageContainer_->mouseY()}; }

// The distance from the outer corner at which a soft page rests, as for the left and top edges.
// Callers mirror it: on desktop with W() at 400, a right corner rests at x = 785.
CurlPoint PageFlip::cornerHome() const {
    const double inset = mobile() ? 2 : 15;
    return {inset, inset};
}

// A hard page sits at 0 inside its wrapper, so its place has to be worked out from the wrapper's
// matrix.
double PageFlip::turnX() const {
    if (hardFlip_) return getHardFlipPos();
    return rotatingPage_ ? rotatingPage_->x() : pointer().x;
}

// --- set-up

void PageFlip::activateFlipping(const FlipOptions& options) {
    if (ended_) return;
    try {
        if (!setUpTurn(options)) return;
    } catch (const std::exception&) {
        return;  // a turn that cannot be set up does not start
    }
    time_ = 0;
    random_ = randomUnit();
    // Needed before the first step, since cornerMove draws nothing without frameListener_.
    attachFrameHandler();
    cornerMove();
}

// Prepares pages, masks and shadows for the corner in currentBtn_. Returns false when the front or
// above slot on that side is empty; loc_ and the front pages' x have been changed by then.
bool PageFlip::setUpTurn(const FlipOptions& options) {
    if (front_.left) front_.left->setX(0);
    if (front_.right) front_.right->setX(W());
    loc_ = CornerLocation::ofButton(currentBtn_);
    if (mobile()) {
        if (auto back = slotPage(back_, loc_)) pageContainer_->addChild(back);
        precacheTimer_.kill();
    }
    auto frontPage = slotPage(front_, loc_);
    if (!frontPage) return false;
    hardFlip_ = frontPage->isHard();
    if (rotatingPage_ && !rotatingPage_->isHard()) rotatingPage_->removeFromDisplay();
    rotatingPage_ = slotPage(above_, loc_);
    if (!rotatingPage_) return false;
    // A moving page would be filtered anew every frame: a hard page's bevel waits for the next layout.
    rotatingPage_->setFilters({});
    rotatingPage_->shift(loc_.left() ? W() : 0, loc_.bottom() ? H() : 0);
    rotatingPage_->applyOverlayContent(psTop_, "shadow")->setMouseEnabled(false);
    rotatingPage_->setMask(upperMask_);
    // Wanted for a soft turn too: a page left in the wrapper by an earlier hard turn goes back to
    // its slot.
    clearHardCoverWrapper();
    if (hardFlip_) {
        rotatingPage_->setMask(nullptr);
        rotatingPage_->removeOverlayContent(psTop_, "shadow");
        applyHardCoverWrapper(frontPage);
    }
    // Zero means not given, so a start at x = 0 leaves the page where the lines above put it.
    if (options.x != 0) rotatingPage_->setX(options.x);
    if (options.y != 0) rotatingPage_->setY(options.y);
    if (options.blur && Manager::getInstance().param("pageBlurEnabled").toBoolean()) rotatingPage_->blur(8);
    pageContainer_->addChild(rotatingPage_);

    if (underneathPage_) underneathPage_->removeFromDisplay();
    underneathPage_ = slotPage(back_, loc_);
    // The other side's back page lies wholly under its front page while this side turns.
    if (auto hidden = slotPage(back_, CornerLocation{.top = loc_.top, .right = !loc_.right, .even = !loc_.even}))
        hidden->removeFromDisplay();
    // The shadow is mirrored by the parity of the corner, and the bottom shadow below takes the
    // opposite sign.
    if (auto shape = shapeOf(psTop_)) shape->setScaleX(loc_.even ? -1 : 1);
    for (const auto& page : {front_.left, front_.right})
        if (page) page->setMask(nullptr);
    // A page underneath is clipped by lowerMask_. Where there is none, the front page itself is
    // clipped by frontMask_ instead; redraw makes the same choice when it fills the two shapes.
    if (underneathPage_) {
        underneathPage_->applyOverlayContent(psBottom_, "shadow")->setMouseEnabled(false);
        if (auto shape = shapeOf(psBottom_)) shape->setScaleX(loc_.even ? 1 : -1);
        pageContainer_->addChild(underneathPage_);
        underneathPage_->setMask(lowerMask_);
        if (hardFlip_) {
            underneathPage_->setMask(nullptr);
            underneathPage_->removeOverlayContent(psBottom_, "shadow");
        }
    } else {
        frontPage->setMask(frontMask_);
    }
    // Comes after the branch above, which may just have masked the front page.
    if (hardFlip_) forEachSlot([](const std::shared_ptr<Page>& page) { page->setMask(nullptr); });

    darkPage_ = nullptr;
    // The page facing the turn gets a dark box, clear at first, whose alpha redraw and
    // redrawHardback set as the page moves.
    if (auto facing = loc_.left() ? front_.right : front_.left) {
        darkPage_ = facing->createFullPageBox(0, 0.85);
        darkPage_->setAlpha(0);
        darkPage_->setMouseEnabled(false);
        if (mobile() && state_ != State::DragMobile) darkPage_->setVisible(false);
        facing->applyOverlayContent(darkPage_, "shadow");
    }
    // The motion starts from the resting corner. With W() at 400, a right corner begins at 785 on
    // desktop, or at 800 for a hard page, whose board has no inset.
    const CurlPoint home = hardFlip_ ? CurlPoint{0, 0} : cornerHome();
    latestX_ = loc_.left() ? home.x : 2 * W() - home.x;
    latestY_ = loc_.top ? home.y : H() - home.y;
    return true;
}

// --- the tick

void PageFlip::attachFrameHandler() {
    // The step run at once counts as this instant's tick.
    lastTick_ = tickIndex(rt::Scheduler::instance().now());
    // One listener serves successive turns; a second would run the steps twice per frame.
    if (frameListener_) return;
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    frameListener_ = container_->addEventListener(rt::Event::ENTER_FRAME, [weak](rt::Event&) {
        if (auto flip = weak.lock()) flip->onFrame();
    });
}

// Runs one step for each tick passed since the last frame, so the speed does not hang on the
// display's frame rate. After a gap of ten ticks three are run and seven dropped, as lastTick_
// moves to the present regardless. The loop looks at frameListener_ again because a step may end
// the turn.
void PageFlip::onFrame() {
    const int64_t due = tickIndex(rt::Scheduler::instance().now());
    const int64_t ticks = std::min<int64_t>(due - lastTick_, kMostTicksPerFrame);
    lastTick_ = due;
    for (int64_t i = 0; i < ticks && frameListener_ && !ended_; ++i) cornerMove();
}

void PageFlip::killEnterFrame() {
    stopTurn();
    state_ = State::Out;
}

// True once the corner is at or past destX, so overshooting counts as arriving. With opposite set
// the corner is crossing to the far side, so a left corner moves rightwards; otherwise it is going
// home.
bool PageFlip::reachedCorner(double destX, bool opposite) const {
    const long at = tenths(latestX_.value_or(0));
    const long dest = tenths(destX);
    const bool leftwardsDone = at <= dest, rightwardsDone = at >= dest;
    if (opposite) return loc_.left() ? rightwardsDone : leftwardsDone;
    return loc_.left() ? leftwardsDone : rightwardsDone;
}

// One tick of the turn: the state picks a motion that changes pos, and the result is stored in
// latestX_ and latestY_ and drawn. Motions that return false leave both the stored position and
// the picture as they are.
void PageFlip::cornerMove() {
    CurlPoint pos{latestX_.value_or(0), latestY_.value_or(0)};
    const CurlPoint home = hardFlip_ ? CurlPoint{0, 0} : cornerHome();
    if (!enterFrameActive_) time_ = 0;
    enterFrameActive_ = true;
    // The eases run from initX_ and initY_ over time_, so whoever sets time_ to 0 makes the motion
    // start afresh from where the page is now.
    if (time_ == 0) {
        const CurlPoint start = rotatingPage_ ? CurlPoint{rotatingPage_->x(), rotatingPage_->y()} : pointer();
        initX_ = hardFlip_ ? getHardFlipPos() : start.x;
        initY_ = start.y;
    }
    ++time_;
    bool draw = true;
    switch (state_) {
        case State::Release:
            draw = moveRelease(pos, home.x, home.y);
            break;
        case State::Out: {
            const double destX = loc_.left() ? home.x : 2 * W() - home.x;
            const double destY = loc_.top ? home.y : H() - home.y;
            // In this state the corner is falling back; having arrived, it stops the ticks.
            if (reachedCorner(destX, false)) {
                killEnterFrame();
                return;
            }
            const double d = frames(0.5 * factor());
            pos = {cubicEaseOut(time_, initX_, destX - initX_, d), cubicEaseOut(time_, initY_, destY - initY_, d)};
            break;
        }
        case State::Auto:
            draw = moveAuto(pos);
            break;
        case State::Over:
            draw = moveOver(pos, pointer());
            break;
        case State::Drag:
            draw = moveDrag(pos, pointer());
            break;
        case State::DragMobile:
            // The travel is measured in container_, to match initContainerMouseX_.
            moveDragMobile(pos, {container_->mouseX(), container_->mouseY()});
            break;
    }
    if (!draw || !frameListener_) return;
    latestX_ = pos.x;
    latestY_ = pos.y;
    if (hardFlip_)
        redrawHardback(pos);
    else
        redraw(pos);
}

// Heads for the outer edge on whichever side of the spine the page is now. With W() at 400 on
// desktop, a right corner let go at 450 returns to 785, while one at 350 goes on to 0.
bool PageFlip::moveRelease(CurlPoint& pos, double homeX, double homeY) {
    const bool rightOfSpine = turnX() > W();
    double destX = rightOfSpine ? 2 * W() : 0;
    double destY = loc_.top ? 0 : H();
    const bool back = substate_ == Substate::Return;
    if (back) {
        // A returning corner stops at its resting inset, a flipped one at the very edge.
        destX += destX == 0 ? homeX : -homeX;
        destY += destY == 0 ? homeY : -homeY;
    }
    const bool opposite = loc_.left() == rightOfSpine;
    if (reachedCorner(destX, opposite)) {
        // The ticks are stopped before the events go out, so a turn begun by a listener is not
        // stopped along with the old one.
        killEnterFrame();
        if (!back) {
            if (hardFlip_) clearHardCoverWrapper();
            const int landed = spreads_.postFlipNewPageNo(Page::currentPage().value_or(0), loc_);
            dispatchPageEvent(TransitionEvents::TARGET_REACHED, landed);
            dispatchPageEvent(TransitionEvents::NEW_PAGE, landed);
        }
        return false;
    }
    CornerEase ease = cubicEaseOut;
    double seconds = 0.6 * factor();
    if (back) {
        seconds = (hardFlip_ ? 0.5 : 1) * factor();
        ease = hardFlip_ || mobile() ? cubicEaseOut : bounceEaseOut;
    }
    const double d = frames(seconds);
    pos = {ease(time_, initX_, destX - initX_, d), ease(time_, initY_, destY - initY_, d)};
    // Closes the last fraction at the right edge: with W() at 400, 799.85 becomes 800.
    if (pos.x > 2 * W() - kFarEdgeSnap) pos.x = 2 * W();
    return true;
}

bool PageFlip::moveAuto(CurlPoint& pos) {
    const double destX = loc_.left() ? 2 * W() : 0;
    if (reachedCorner(destX, true)) {
        // Has to precede killEnterFrame, which sets State::Out and would leave endAutoAction
        // nothing to do.
        endAutoAction();
        killEnterFrame();
        return false;
    }
    const double duration = autoDuration_.value_or(0.5 * factor());
    const CornerEase ease = autoEase_ ? autoEase_ : cubicEaseInOut;
    pos.x = ease(time_, initX_, destX - initX_, frames(duration));
    // The depth to which the corner sinks on its way across: 40 on mobile, elsewhere between 40
    // and 80, drawn once per turn so that the path stays smooth.
    const double dip = mobile() ? kAutoDipBase : kAutoDipBase + kAutoDipRange * random_;
    // A turn of 0.5 seconds has 15 ticks: 6 to sink and 9 to rise back to 0. One of 0.2 seconds is
    // shorter than the share, so it takes 0.1 of its 6 ticks, and the first step is already on the
    // rise.
    const double share = kAutoDipShare > duration ? duration / 2 : kAutoDipShare;
    const double down = frames(duration) * share;
    if (time_ <= down)
        pos.y = ease(time_, initY_, dip - initY_, down);
    else
        pos.y = ease(time_ - down, dip, -dip, frames(duration) * (1 - share));
    return true;
}

bool PageFlip::moveOver(CurlPoint& pos, CurlPoint target) {
    // A missing latest position becomes NAN, which equals nothing, so it cannot pass for a pointer
    // at rest.
    const bool still = target.x == latestX_.value_or(NAN) || target.y == latestY_.value_or(NAN);
    const bool settled = std::abs(target.x - pos.x) < 0.01 && std::abs(target.y - pos.y) < 0.01;
    // False skips the drawing but keeps the ticks going, so the corner follows again when the
    // pointer moves. The first step is exempt, to get the lifted corner drawn.
    if (time_ > 1 && (still || settled)) return false;
    const double n = hardFlip_ ? kHardHoverDivisor : kHoverDivisor;
    pos.x += (target.x - pos.x) / n;
    pos.y += (target.y - pos.y) / n;
    return true;
}

bool PageFlip::moveDrag(CurlPoint& pos, CurlPoint target) {
    // With the pointer past the far edge the page eases to that edge on its own. time_ is left
    // running here, as the ease needs it.
    const bool beyond = loc_.left() ? target.x > 2 * W() : target.x < 0;
    if (beyond) {
        const CurlPoint dest{loc_.left() ? 2 * W() : 0, loc_.top ? 0 : H()};
        const double y = rotatingPage_ ? rotatingPage_->y() : pos.y;
        if (tenths(turnX()) == tenths(dest.x) && tenths(y) == tenths(dest.y)) return false;
        const double d = frames(0.45);
        pos = {cubicEaseOut(time_, initX_, dest.x - initX_, d), cubicEaseOut(time_, initY_, dest.y - initY_, d)};
        return true;
    }
    if (hardFlip_) {
        pos.x += (target.x - pos.x) / kHardDragDivisor;
        pos.y += (target.y - pos.y) / kHardDragDivisor;
    } else {
        pos = target;
    }
    // Following the pointer has no ease, so the start is taken anew each tick and a release sets
    // off from the page's latest place.
    time_ = 0;
    return true;
}

void PageFlip::moveDragMobile(CurlPoint& pos, CurlPoint target) {
    const double start = initContainerMouseX_.value_or(target.x);
    // The finger's travel is added to the edge of the side being dragged. With W() at 400, a drag
    // from 700 to 600 on the right gives 700, and one from 100 to 250 on the left gives 150.
    double destX = initMouseX_.value_or(0) > W() ? 2 * W() - (start - target.x) : target.x - start;
    // std::clamp needs its bounds in order, so W() must not be less than kMobileDragHeight.
    destX = std::clamp(destX, kMobileDragHeight, 2 * W() - kMobileDragHeight);
    const CurlPoint dest{destX, kMobileDragHeight};
    if (hardFlip_) {
        pos.x += (dest.x - pos.x) / kHardTouchDivisor;
        pos.y += (dest.y - pos.y) / kHardTouchDivisor;
    } else {
        pos = dest;
    }
    time_ = 0;
}

// --- drawing a soft turn

void PageFlip::redraw(CurlPoint at) {
    if (!rotatingPage_) return;
    const CurlFrame f = curlFrame(W(), H(), loc_, at);
    rotatingPage_->setX(f.page.x);
    rotatingPage_->setY(f.page.y);
    rotatingPage_->setRotation(f.rotation);
    for (auto [shadow, place] : {std::pair{psTop_.get(), f.topShadow}, std::pair{psBottom_.get(), f.bottomShadow}}) {
        shadow->setX(place.x);
        shadow->setY(place.y);
        shadow->setRotation(place.rotation);
        shadow->setAlpha(f.shadowAlpha);
    }
    if (darkPage_) darkPage_->setAlpha(f.darkAlpha);

    drawPolygon(*upperMask_, f.upperPolygon);
    // Just one of frontMask_ and lowerMask_ gets an outline, matching the page that setUpTurn
    // masked.
    drawPolygon(*frontMask_, underneathPage_ ? std::vector<CurlPoint>{} : f.upperPolygon);
    drawPolygon(*lowerMask_, underneathPage_ ? f.lowerPolygon : std::vector<CurlPoint>{});
    for (const auto& mask : {upperMask_, frontMask_, lowerMask_}) {
        // A hard turn hides these masks, so a soft one has to show them again.
        mask->setVisible(true);
        pageContainer_->addChild(mask);
    }
}

}  // namespace engine
