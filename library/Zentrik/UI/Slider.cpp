/*
 * Builds a slider from the parts of a skin symbol and ties one number, value_, to the head, the
 * filled part and the caption. A press on the head or track puts move and release listeners on the
 * stage until the button comes up. setValue and dragStep both change value_ and then call
 * updateLayout, which places the parts from settings_ and value_. restart changes settings_ alone,
 * so its effect shows at the next layout.
 */
#include "library/Zentrik/UI/Slider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "library/Zentrik/UI/SimpleBtn.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextField.h"

namespace zentrik {

namespace {

void replaceFirst(std::string& text, std::string_view pattern, const std::string& with) {
    if (auto at = text.find(pattern); at != std::string::npos) text.replace(at, pattern.size(), with);
}

}  // namespace

std::shared_ptr<Slider> Slider::create(const SkinClass& skinClass) {
    auto slider = std::make_shared<Slider>(Key{});
    slider->start();
    slider->adopt(skinClass);
    return slider;
}

void Slider::adopt(const SkinClass& skinClass) {
    auto skin = skinClass.instantiate();
    auto take = [&](const char* name) { return skin ? skin->getChildByName(name) : nullptr; };
    bg_ = take("bg");
    bgDone_ = take("bgDone");
    head_ = take("head");
    headMask_ = take("headMask");
    caption_ = take("caption");
    if (!bg_ || !head_) throw std::runtime_error("Slider class " + skinClass.printed() + " does not exist");
    for (const auto& part : {bg_, bgDone_, head_, headMask_, caption_})
        if (part) addChild(part);
    if (auto holder = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(caption_))
        captionTxt_ = std::dynamic_pointer_cast<rt::TextField>(holder->getChildByName("captionTxt"));
}

void Slider::apply(const Options& o) {
    Settings& s = settings_;
    if (o.min) s.min = *o.min;
    if (o.max) s.max = *o.max;
    if (o.ticks) s.ticks = *o.ticks;
    if (o.width) s.w = *o.width;
    if (o.fit) s.fit = *o.fit;
    if (o.snap) s.snap = *o.snap;
    if (o.rtl) s.rtl = *o.rtl;
    if (o.fixed) s.fixed = *o.fixed;
    if (o.mobile) s.mobile = *o.mobile;
    if (o.captionStr) s.captionStr = *o.captionStr;
}

void Slider::activate(const Options& options) {
    // Starts from defaults, so no option of an earlier activation survives. The listeners, though,
    // are hooked once, as a second set would start each drag twice.
    settings_ = Settings{};
    apply(options);
    value_ = settings_.min;
    updateLayout();
    if (!activated_) hookInput();
    activated_ = true;
}

void Slider::restart(const Options& fields) { apply(fields); }

void Slider::setValue(double v) {
    v = rt::roundHalfUp(v);
    if (v > settings_.max) v = settings_.max;
    // The minimum is tested last, so it wins if max lies below min; NaN fails both comparisons and
    // needs its own test. With 1 to 10, 10.5 rounds to 11 and is held at 10.
    if (v < settings_.min || std::isnan(v)) v = settings_.min;
    value_ = v;
    updateLayout();
    updateCaption();
}

double Slider::trackWidth() const {
    // A fit of 0 counts as unset. Otherwise it covers the track and the caption: fit 300 with a
    // caption 60 wide leaves 240.
    if (settings_.fit != 0) return caption_ ? settings_.fit - caption_->width() : settings_.fit;
    return settings_.w;
}

void Slider::updateLayout() {
    const Settings& s = settings_;
    bg_->setX(0);
    bg_->setY(0);
    if (!s.fixed) {
        double w = trackWidth();
        bg_->setWidth(w);
        if (headMask_) headMask_->setWidth(w);
    }
    // Read after any resizing, since the head's place depends on it. With range 1 to 11, value 3
    // and W 200, r is 0.2: the head goes to 40, or to 160 right to left, where bgDone then covers
    // the last 40.
    const double W = bg_->width();
    const double v = s.snap ? rt::roundHalfUp(value_) : value_;
    // An empty range (a one-page book) puts the head at the start.
    const double r = s.max == s.min ? 0 : (v - s.min) / (s.max - s.min);
    head_->setX(rt::roundHalfUp(s.rtl ? W - r * W : r * W));
    head_->setY(rt::roundHalfUp((bg_->height() - head_->height()) / 2));
    if (bgDone_) {
        bgDone_->setY(0);
        bgDone_->setX(s.rtl ? head_->x() : 0);
        bgDone_->setWidth(s.rtl ? W - head_->x() : head_->x());
    }
    if (headMask_) {
        head_->setMask(headMask_);
        headMask_->setX(0);
        headMask_->setY(0);
    }
    if (caption_) {
        caption_->setX(bg_->x() + W + 10);
        caption_->setY(rt::roundHalfUp((bg_->height() - caption_->height()) / 2));
    }
}

void Slider::updateCaption() {
    if (!captionTxt_) return;
    std::string text = settings_.captionStr;
    replaceFirst(text, "{current}", rt::Value::numberToString(value_));
    replaceFirst(text, "{total}", rt::Value::numberToString(settings_.max));
    captionTxt_->setText(text);
}

void Slider::hookInput() {
    // The slider owns these parts, so a strong pointer in their listeners would form a cycle and
    // keep it alive.
    std::weak_ptr<Slider> weak = std::static_pointer_cast<Slider>(sharedObject());
    auto press = [weak](rt::Event&) {
        if (auto self = weak.lock()) self->startDrag();
    };
    head_->addEventListener(rt::MouseEvent::MOUSE_DOWN, press);
    bg_->addEventListener(rt::MouseEvent::MOUSE_DOWN, press);
    if (auto filled = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(bgDone_)) {
        filled->setMouseEnabled(false);
        filled->setMouseChildren(false);
    }
    auto headClip = std::dynamic_pointer_cast<rt::MovieClip>(head_);
    if (headClip && !settings_.mobile) SimpleBtn::map(*headClip);
}

void Slider::showHeadFrame(const char* label) {
    auto headClip = std::dynamic_pointer_cast<rt::MovieClip>(head_);
    if (settings_.mobile && headClip) SimpleBtn::showFrame(*headClip, label);
}

void Slider::startDrag() {
    auto stage = this->stage();
    if (!stage) return;
    showHeadFrame("over");
    dragging_ = true;
    dispatchEvent(rt::Event(STARTDRAG));
    std::weak_ptr<Slider> weak = std::static_pointer_cast<Slider>(sharedObject());
    // Drops listeners left by a drag whose release did not arrive, or each move would be handled
    // twice.
    stageListeners_.clear();
    stageListeners_.add(stage, rt::MouseEvent::MOUSE_MOVE, [weak](rt::Event&) {
        if (auto self = weak.lock()) self->dragStep();
    });
    stageListeners_.add(stage, rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
        if (auto self = weak.lock()) self->endDrag();
    });
    // The press counts as the first move: the head jumps to the pointer.
    stage->dispatchEvent(rt::MouseEvent(rt::MouseEvent::MOUSE_MOVE));
}

void Slider::dragStep() {
    const Settings& s = settings_;
    const double W = bg_->width();
    const double x = std::clamp(mouseX(), 0.0, std::max(W, 0.0));
    const double p = W > 0 ? (s.rtl ? (W - x) / W : x / W) : 0;
    const double before = value_;
    value_ = s.min + p * (s.max - s.min);
    // Laid out before rounding, so that without snap the head follows the pointer: with range 1 to
    // 11, W 200 and x 50 from left to right, value_ is 3.5 and the head stands at 50; then value_
    // becomes 4.
    updateLayout();
    value_ = rt::roundHalfUp(value_);
    if (value_ != before) dispatchEvent(rt::Event(CHANGED));
    updateCaption();
}

void Slider::endDrag() {
    showHeadFrame("out");
    // Cleared before the event, so a listener that asks dragging() gets false.
    dragging_ = false;
    dispatchEvent(rt::Event(ENDDRAG));
    stageListeners_.clear();
}

}  // namespace zentrik
