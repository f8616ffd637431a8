/*
 * Scrolls a content clip behind a mask and keeps the bar's parts in step with it. Buttons, track
 * and wheel add to contentTarget_ and go through updateLayout, which clamps the target and derives
 * the scrub from it. A scrub drag, a content drag and goTo work the other way: they place the
 * scrub and let updateContent derive the target. Both ways end in applyContentTarget, which moves
 * the content at once or, with easing, over later frames. The geometry reads parts, content and
 * mask without null tests, so adopt has to come first and activate next.
 */
#include "library/Zentrik/UI/ScrollbarBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/input/MouseEvent.h"
#include "runtime/display/Stage.h"

namespace zentrik {

namespace {

constexpr double kButtonRepeatDelay = 400;
constexpr double kTrackRepeatDelay = 500;
constexpr double kRepeatInterval = 40;
constexpr double kButtonRepeatStep = 10;
constexpr double kStepsPerSecond = 30;

}  // namespace

ScrollbarBase::ScrollbarBase(Variant variant) : variant_(variant) {
    // Listeners on the bar itself die with it, so they may hold `this`.
    waitingForStage_ = addEventListener(rt::Event::ENTER_FRAME, [this](rt::Event&) { waitForStage(); });
    // A press cannot end with a release that the bar no longer hears.
    addEventListener(rt::Event::REMOVED_FROM_STAGE, [this](rt::Event&) { endPress(); });
}

ScrollbarBase::~ScrollbarBase() { repeat_.kill(); }

void ScrollbarBase::adopt(const SkinClass& skinClass) {
    auto skin = skinClass.instantiate();
    auto take = [&](const char* name) { return skin ? skin->getChildByName(name) : nullptr; };
    scrubBG_ = take("scrubBG");
    scrub_ = take("scrub");
    btnUp_ = take("btnUp");
    btnDown_ = take("btnDown");
    if (!scrubBG_ || !scrub_ || !btnUp_ || !btnDown_)
        throw std::runtime_error("Scrollbar class " + skinClass.printed() + " does not exist");
    for (const auto& part : {scrubBG_, scrub_, btnUp_, btnDown_}) addChild(part);
}

// ---------------------------------------------------------------- activation

void ScrollbarBase::activate(std::shared_ptr<rt::DisplayObject> content, std::shared_ptr<rt::DisplayObject> mask,
                             const Options& options) {
    activated_ = true;
    content_ = std::move(content);
    mask_ = std::move(mask);
    applyOptions(options);
    hookInput();
    updateLayout();
}

void ScrollbarBase::applyOptions(const Options& o) {
    Settings& s = settings_;
    s.rtl = o.rtl.value_or(false);
    s.snap = variant_.snaps && o.snap.value_or(false);
    auto take = [](auto& setting, const auto& option) {
        if (option) setting = *option;
    };
    take(s.step, o.step);
    take(s.largeStep, o.largeStep);
    take(s.distance, o.distance);
    take(s.topExtend, o.topExtend);
    take(s.bottomExtend, o.bottomExtend);
    take(s.topExtend, o.extend);
    take(s.bottomExtend, o.extend);
    take(s.bottomPadding, o.bottomPadding);
    take(s.horizontal, o.horizontal);
    take(s.position, o.position);
    take(s.attachOpposite, o.attachOpposite);
    take(s.noMask, o.noMask);
    take(s.mouseScroll, o.mouseScroll);
    take(s.mobile, o.mobile);
    take(s.resetLocation, o.resetLocation);
    center_ = o.center.value_or(false);
    easing_ = o.easing;

    if (!s.noMask) content_->setMask(mask_);
    // Comes after the settings are stored, since origin() and getMin() depend on `horizontal` and
    // `bottomPadding`. With `rtl` the content starts at its end position.
    if (s.resetLocation) {
        setAlong(*content_, s.rtl ? getMin() : origin());
        applySnap();
    }
    // One listener serves every easing, as it reads easing_ when it fires. A second one would
    // advance a glide twice per frame.
    if (easing_ && !frameStep_) {
        frameStep_ = addEventListener(rt::Event::ENTER_FRAME, [this](rt::Event&) { applyContentTarget(); });
    } else if (!easing_ && frameStep_) {
        removeEventListener(frameStep_);
        frameStep_ = 0;
    }
}

void ScrollbarBase::hookPart(const std::shared_ptr<rt::DisplayObject>& part,
                             std::function<void(ScrollbarBase&)> onPress) {
    // The bar holds the part, so a handler holding the bar strongly would keep both alive; the
    // weak pointer breaks that circle.
    partListeners_.add(part, rt::MouseEvent::MOUSE_DOWN, [weak = weakSelf(), onPress](rt::Event&) {
        if (auto self = weak.lock()) onPress(*self);
    });
}

void ScrollbarBase::hookInput() {
    if (settings_.mobile) {
        auto parent = content_->parent();
        if (!parent || contentParentListeners_.listensOn(parent.get())) return;
        contentParentListeners_.clear();
        contentParentListeners_.add(parent, rt::MouseEvent::MOUSE_DOWN, [weak = weakSelf()](rt::Event&) {
            if (auto self = weak.lock()) self->pressContent();
        });
        return;
    }
    if (!partListeners_.empty()) return;
    hookPart(btnUp_, [](ScrollbarBase& b) { b.beginPress(b.settings_.step, kButtonRepeatStep, kButtonRepeatDelay); });
    hookPart(btnDown_,
             [](ScrollbarBase& b) { b.beginPress(-b.settings_.step, -kButtonRepeatStep, kButtonRepeatDelay); });
    hookPart(scrub_, [](ScrollbarBase& b) { b.pressScrub(); });
    hookPart(scrubBG_, [](ScrollbarBase& b) { b.pressTrack(); });
}

void ScrollbarBase::unhookInput() {
    partListeners_.clear();
    contentParentListeners_.clear();
}

void ScrollbarBase::forget() {
    content_.reset();
    mask_.reset();
    contentTarget_ = 0;
}

void ScrollbarBase::waitForStage() {
    if (!parent()) return;
    auto stage = this->stage();
    // Without wheelWaitsForStage, a bar whose parent is not yet on the stage stops waiting here
    // and gets no wheel listener.
    if (!stage && variant_.wheelWaitsForStage) return;
    removeEventListener(waitingForStage_);
    waitingForStage_ = 0;
    if (!stage) return;
    wheel_.add(stage, rt::MouseEvent::MOUSE_WHEEL, [weak = weakSelf()](rt::Event& e) {
        auto self = weak.lock();
        auto* wheel = dynamic_cast<rt::MouseEvent*>(&e);
        if (self && wheel) self->onWheel(wheel->delta());
    });
}

// ---------------------------------------------------------------- geometry

double ScrollbarBase::contentLength() const {
    return settings_.horizontal ? content_->width() : content_->height();
}

double ScrollbarBase::getMin() const {
    // Mask at 0 with length 100, content 380, padding 20: 0 + 100 - 380 - 20 = -300, so the
    // content travels from 0 to -300.
    return origin() + maskLength() - contentLength() - settings_.bottomPadding;
}

double ScrollbarBase::getRatio() const {
    const double span = origin() - getMin();
    // In a range from 0 to -300, a target of -150 gives 1 - (-150 + 300) / 300 = 0.5.
    return span != 0 ? 1 - (contentTarget_ - getMin()) / span : 0;
}

bool ScrollbarBase::isLocationVisible(double position) const {
    if (!content_) return false;
    const double inside = position + along(*content_) - origin();
    return inside > 0 && inside < maskLength();
}

// ---------------------------------------------------------------- layout

void ScrollbarBase::updateLayout(std::optional<double> target) {
    if (!content_) return;
    const double L = maskLength();
    if (settings_.rtl && prevMaskSize_) {
        // Anchored at its end: the content keeps its distance to the mask's end.
        setAlong(*content_, along(*content_) + (L - *prevMaskSize_));
        applySnap();
    }
    // Without a target a running glide ends here, as the content's present position becomes the
    // target.
    contentTarget_ = target.value_or(along(*content_));
    checkExtremes();
    // A frozen bar still gets its first placing; later layouts then follow the mask only along the
    // axis.
    if (!placedOnce_ || !frozen_) placeAcross();
    placedOnce_ = true;
    setAlong(*this, origin() - settings_.topExtend);
    layoutParts();
    if (contentLength() + settings_.bottomPadding < L)
        hide();
    else
        show();
    if (settings_.mobile) setVisible(false);
    time_ = 0;
    // Read after hide(), which may have moved the content, so that a glide starts where the
    // content really stands.
    contentSource_ = along(*content_);
    applyContentTarget();
    prevMaskSize_ = L;
}

void ScrollbarBase::checkExtremes() {
    const double m = getMin(), o = origin(), fit = fitOrigin();
    double& t = contentTarget_;
    if (m >= fit) t = fit;
    if (m < fit && t < m) t = m;
    if (t > o) t = o;
    // Repeated because the upper limit can undo the lower one under fitsAtZero: with the mask at
    // -50 and getMin() at -20, a target of 0 drops to -50 and is raised to -20.
    if (m < fit && t < m) t = m;
}

void ScrollbarBase::placeAcross() {
    const Settings& s = settings_;
    const double T = s.horizontal ? btnUp_->height() : btnUp_->width();
    // Mask at x 0 and 200 wide, distance 5, button 16 wide: x is 205 by default, 197 for "center"
    // and 189 for "inner".
    const double shift = s.position == "inner" ? T : s.position == "center" ? T / 2 : 0;
    if (s.horizontal) {
        setY(mask_->y() + mask_->height() + s.distance - shift);
    } else if (variant_.attachesOpposite && s.attachOpposite) {
        setX(mask_->x() - T - s.distance + shift);
    } else {
        setX(mask_->x() + mask_->width() + s.distance - shift);
    }
}

void ScrollbarBase::layoutParts() {
    const Settings& s = settings_;
    const double L = maskLength(), U = lengthOf(*btnUp_);
    // D is where btnDown_ starts. Mask 100, both buttons 10 long, no extends: D = 90, and the
    // track runs from 10 to 90.
    const double D = L - lengthOf(*btnDown_) + s.topExtend + s.bottomExtend;
    const double full = contentLength() + s.bottomPadding;
    // The scrub's share of the track is the mask's share of the padded content: 100 / 400 x 80 =
    // 20. Padded content shorter than the mask would make it longer than the track, but
    // updateLayout then hides the bar.
    const double S = (full > 0 ? L / full : 1) * (D - U);
    for (const auto& part : {btnUp_, btnDown_, scrubBG_, scrub_}) setAcross(*part, 0);
    setAlong(*btnUp_, 0);
    setAlong(*btnDown_, D);
    setAlong(*scrubBG_, U);
    setLength(*scrubBG_, D - U);
    setLength(*scrub_, S);
    // The ratio spreads the room left beside the scrub: at 0.5 it stands at 10 + 0.5 x (90 - 10 -
    // 20) = 40.
    setAlong(*scrub_, U + getRatio() * (D - U - S));
}

void ScrollbarBase::hide() {
    setVisible(false);
    dispatchEvent(rt::Event(HIDDEN));
    if (!content_) return;
    const double o = origin();
    // Content of 60 in a mask of 100 is centred 20 after the mask's start. Outside touch mode
    // applyContentTarget ignores a hidden bar, so this place holds whatever contentTarget_ says.
    setAlong(*content_, center_ ? o + (maskLength() - contentLength()) / 2 : o);
    applySnap();
}

void ScrollbarBase::show() {
    if (settings_.mobile) return;
    setVisible(true);
    dispatchEvent(rt::Event(SHOWN));
}

// ---------------------------------------------------------------- moving the content

void ScrollbarBase::applyContentTarget() {
    if (!content_ || (!visible() && !settings_.mobile)) return;
    if (!easing_) {
        setAlong(*content_, contentTarget_);
    } else {
        // A duration of 0.5 makes N = 15. Step 0 runs in the call that sets the target, later
        // steps run on frames, and the glide is over once time_ passes 15.
        const double N = easing_->duration * kStepsPerSecond;
        if (time_ > N) return;
        setAlong(*content_, easing_->type(time_, contentSource_, contentTarget_ - contentSource_, N));
    }
    applySnap();
    dispatchEvent(rt::Event(ONSCROLL));
    ++time_;
}

void ScrollbarBase::applySnap() {
    if (!settings_.snap || !content_) return;
    content_->setX(std::round(content_->x()));
    content_->setY(std::round(content_->y()));
}

void ScrollbarBase::updateContent() {
    const double U = lengthOf(*btnUp_);
    // The reverse of layoutParts: a scrub at 40 with 60 free gives q = (40 - 10) / 60 = 0.5, and a
    // range from 0 to -300 then gives the target -150.
    const double free = along(*btnDown_) - lengthOf(*scrub_) - U;
    // A scrub as long as its track (content and mask of one length) stands for the start.
    const double q = free > 0 ? (along(*scrub_) - U) / free : 0;
    const double o = origin();
    contentTarget_ = o + q * (getMin() - o);
    time_ = 0;
    contentSource_ = along(*content_);
    applyContentTarget();
}

void ScrollbarBase::goTo(double position) {
    if (!content_) return;
    const double m = getMin(), o = origin();
    if (m >= fitOrigin()) return;
    const double span = o - m;
    // Position 150 wants the content at -150, so r = 1 - (0 - 150 + 300) / 300 = 0.5. A position
    // beyond the range is caught by the two limits below.
    const double r = span != 0 ? 1 - (o - position - m) / span : 0;
    const double U = lengthOf(*btnUp_), D = along(*btnDown_), S = lengthOf(*scrub_);
    double at = U + r * (D - U - S);
    at = std::max(at, U);
    at = std::min(at, D - S);
    setAlong(*scrub_, at);
    updateContent();
}

// ---------------------------------------------------------------- presses

void ScrollbarBase::beginPress(double first, double repeat, double delay) {
    auto stage = this->stage();
    if (!stage || !content_) return;
    // Positive amounts move the content towards its start. The target is clamped here before a
    // repeat adds to it, so holding a button at the end builds up no excess.
    updateLayout(contentTarget_ + first);
    repeatDelta_ = repeat;
    scheduleRepeat(delay);
    pressListeners_.clear();
    pressListeners_.add(stage, rt::MouseEvent::MOUSE_UP, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->endPress();
    });
}

void ScrollbarBase::scheduleRepeat(double delay) {
    repeat_.kill();
    repeat_ = TimeOut(delay, [weak = weakSelf()] {
        auto self = weak.lock();
        if (!self) return;
        self->updateLayout(self->contentTarget_ + self->repeatDelta_);
        self->scheduleRepeat(kRepeatInterval);
    });
}

void ScrollbarBase::endPress() {
    repeat_.kill();
    pressListeners_.clear();
}

void ScrollbarBase::pressTrack() {
    // The direction is chosen once, against the scrub's start, and the repeats keep it until the
    // release.
    const double page = pointer() > along(*scrub_) ? -settings_.largeStep : settings_.largeStep;
    beginPress(page, page, kTrackRepeatDelay);
}

void ScrollbarBase::pressScrub() {
    auto stage = this->stage();
    if (!stage || !content_) return;
    // Keeps the grabbed point under the pointer: scrub at 40 and pointer at 45 give -5, so a
    // pointer at 65 puts the scrub at 60.
    dragOffset_ = along(*scrub_) - pointer();
    pressListeners_.clear();
    pressListeners_.add(stage, rt::MouseEvent::MOUSE_MOVE, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->dragScrub();
    });
    pressListeners_.add(stage, rt::MouseEvent::MOUSE_UP, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->endPress();
    });
}

void ScrollbarBase::dragScrub() {
    if (!content_) return;
    const double U = lengthOf(*btnUp_), D = along(*btnDown_), S = lengthOf(*scrub_);
    double at = pointer() + dragOffset_;
    at = std::min(at, D - S);
    // Applied last, so that a scrub longer than its track stays at the track's start.
    at = std::max(at, U);
    setAlong(*scrub_, at);
    updateContent();
}

void ScrollbarBase::pressContent() {
    auto stage = this->stage();
    if (!stage || !content_) return;
    dragged_ = false;
    dragOffset_ = along(*content_) - pointer();
    pressListeners_.clear();
    pressListeners_.add(stage, rt::MouseEvent::MOUSE_MOVE, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->dragContent();
    });
    pressListeners_.add(stage, rt::MouseEvent::MOUSE_UP, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->endPress();
    });
}

void ScrollbarBase::dragContent() {
    if (!content_) return;
    dragged_ = true;
    // Turns the wanted place into goTo's content coordinate. With the mask at 0, content at -150
    // pressed at 80 stores -230; a pointer at 60 then wants -170, which is goTo(170).
    goTo(origin() - (pointer() + dragOffset_));
}

void ScrollbarBase::onWheel(double delta) {
    if (!content_ || !settings_.mouseScroll) return;
    const double x = mask_->mouseX(), y = mask_->mouseY();
    // The pointer is in the mask's own coordinates, so the size is divided by the scale: 200 wide
    // at scale 2 spans 100 local units.
    const bool inside = x > 0 && x < mask_->width() / mask_->scaleX() && y > 0 && y < mask_->height() / mask_->scaleY();
    if (!inside) return;
    // One step per wheel event; only this bar's own press ends, not a drag elsewhere.
    beginPress(delta > 0 ? settings_.step : -settings_.step, 0, kButtonRepeatDelay);
    endPress();
}

}  // namespace zentrik
