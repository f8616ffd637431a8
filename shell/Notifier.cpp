/*
 * Moves one skin-made banner in and out with tweens. A show builds the banner on first use, arms
 * the hide timer and, when a message is already out, slides that one away before the new one is
 * filled in, scrolled if too wide, and slid to its resting place. The edge to use is read from
 * position_, and tweening_ holds off layout until the slide in has ended. Timer and tween
 * callbacks use this object directly, so the destructor kills them.
 */
#include "shell/Notifier.h"

#include <algorithm>
#include <stdexcept>

#include "library/Func.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextField.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"

namespace shell {

namespace {

constexpr double kScrollLead = 50;
// A message 200 px too wide gets 200 * 0.05 = 10 s; one 40 px too wide would get 2 s and is raised
// to the minimum of 3.5 s.
constexpr double kSecondsPerPixel = 0.05;
constexpr double kMinScrollSeconds = 3.5;

rt::Easing linear() { return rt::Easing(rt::Easing::Family::Linear, rt::Easing::Mode::In); }

// Works down the whole subtree, so that no nested child of the skin's banner takes the pointer
// either.
void ignoreMouse(rt::DisplayObject& object) {
    object.setMouseEnabled(false);
    if (auto* container = dynamic_cast<rt::DisplayObjectContainer*>(&object)) {
        container->setMouseChildren(false);
        for (const auto& child : container->children()) ignoreMouse(*child);
    }
}

}  // namespace

Notifier::Notifier(Manager& mg) : mg_(mg) {}

Notifier::~Notifier() {
    timer_.kill();
    for (const auto& tween : {slide_, scrollTween_})
        if (tween) tween->kill();
}

// Gives 0 when the root is gone or not on a stage, so layout code can call it at any time.
double Notifier::stageWidth() const {
    auto root = mg_.root.lock();
    return root && root->stage() ? root->stage()->stageWidth() : 0;
}

double Notifier::stageHeight() const {
    auto root = mg_.root.lock();
    return root && root->stage() ? root->stage()->stageHeight() : 0;
}

// Runs its work once. It is called before show() sets tweening_, as the updateSize() at its end
// would otherwise return without placing the new banner.
void Notifier::make() {
    if (container_) return;
    container_ = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg_.newInstance("Notifier", mg_.designDomain));
    if (!container_) throw std::runtime_error("the design skin has no class Notifier");
    bg_ = container_->getChildByName("bg");
    message_ = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(container_->getChildByName("message"));
    messageTxt_ = message_ ? std::dynamic_pointer_cast<rt::TextField>(message_->getChildByName("messageTxt")) : nullptr;
    if (!bg_ || !messageTxt_) throw std::runtime_error("the design skin's Notifier needs bg and message.messageTxt");
    ignoreMouse(*container_);
    messageTxt_->setAutoSize(rt::TextFieldAutoSize::Left);
    updateSize();
}

// With a stage 600 high and a banner 40 high, Bottom rests at 560 and hides at 600; Top rests at 0
// and hides at -40.
double Notifier::shownY() const {
    return position_ == Position::Bottom ? stageHeight() - container_->height() : 0;
}

double Notifier::hiddenY() const {
    return position_ == Position::Bottom ? stageHeight() : -container_->height();
}

void Notifier::show(Content content, double time, Position position) {
    make();
    tweening_ = true;
    content_ = std::move(content);
    time_ = time;
    if (auto root = mg_.root.lock()) root->addChild(container_);
    timer_.kill();
    // The time counts from this call, slides included. With 0 no timer is set and the banner stays
    // until hide() or another show().
    if (time > 0) timer_ = zentrik::TimeOut(time * 1000, [this] { hide(); });
    if (slide_) slide_->kill();
    if (shown_) {
        // hiddenY() is worked out here with the old position_, so the old message leaves by its
        // own edge; the new position takes effect only when that slide has ended.
        slide_ = rt::Tween::to(container_, kSlideInSeconds,
                               {.values = {{"y", hiddenY()}}, .ease = linear(), .onComplete = [this, position] {
                                    position_ = position;
                                    slideIn();
                                }});
        return;
    }
    position_ = position;
    slideIn();
}

void Notifier::slideIn() {
    fill();
    scroll();
    container_->setY(hiddenY());
    shown_ = true;
    slide_ = rt::Tween::to(container_, kSlideInSeconds, {.values = {{"y", shownY()}}, .ease = linear(), .onComplete = [this] {
                               tweening_ = false;
                               updateSize();
                           }});
}

// Needs content_ to be set: show() sets it first, and updateSize() checks it.
void Notifier::fill() {
    bg_->setWidth(stageWidth());
    if (const auto* symbol = std::get_if<rt::ClassDomain::Factory>(&*content_)) {
        if (!messageMC_) messageMC_ = std::make_shared<rt::Sprite>();
        messageMC_->removeChildren();
        if (auto instance = *symbol ? (*symbol)() : nullptr) {
            messageMC_->addChild(instance);
            if (instance->height() > 0) {
                // Scales the symbol to the text field's height, with the same factor on both axes.
                // A symbol 50 high at scaleY 0.5 beside a field 20 high gets 20 / 50 * 0.5 = 0.2.
                const double scale = messageTxt_->height() / instance->height() * instance->scaleY();
                instance->setScaleX(scale);
                instance->setScaleY(scale);
            }
        }
        message_->addChild(messageMC_);
        lib::Func::colorize(*messageMC_, messageTxt_->textColor());
        messageTxt_->setVisible(false);
        element_ = messageMC_;
    } else {
        messageTxt_->setText(std::get<std::string>(*content_));
        messageTxt_->setVisible(true);
        if (messageMC_ && messageMC_->parent() == message_) message_->removeChild(messageMC_);
        element_ = messageTxt_;
    }
    message_->setX((bg_->width() - element_->width()) / 2);
}

void Notifier::scroll() {
    // Goes back to 0 before measuring, so that an offset left by an earlier scroll does not count
    // in the message's width.
    element_->setX(0);
    if (scrollTween_) scrollTween_->kill();
    scrollTween_.reset();
    const double excess = message_->width() - bg_->width();
    if (excess <= 0) return;
    const double seconds = std::max(excess * kSecondsPerPixel, kMinScrollSeconds);
    // The message starts beyond its leading edge and runs past the other.
    const bool rtl = mg_.settingFlag("rtl");
    element_->setX(rtl ? -(excess + kScrollLead) : excess + kScrollLead);
    // With an excess of 200 the element runs from 250 to -400 in 11 s, or from -250 to 400 when
    // right to left. The hide timer below fires after 10 s, so the text is still moving as the
    // banner leaves.
    scrollTween_ = rt::Tween::to(element_, seconds + 1, {.values = {{"x", rtl ? 2 * excess : -2 * excess}}, .ease = linear()});
    timer_.kill();
    // The scroll's length replaces the time given to show(); a message shown without a time limit
    // still gets no timer.
    if (time_ != 0) timer_ = zentrik::TimeOut(seconds * 1000, [this] { hide(); });
}

void Notifier::hide() {
    if (!container_) return;
    shown_ = false;
    timer_.kill();
    if (slide_) slide_->kill();
    slide_ = rt::Tween::to(container_, kSlideOutSeconds,
                           {.values = {{"y", hiddenY()}},
                            .ease = rt::Easing(rt::Easing::Family::Quad, rt::Easing::Mode::InOut),
                            .onComplete = [this] {
                                if (auto parent = container_->parent()) parent->removeChild(container_);
                            }});
}

void Notifier::updateSize() {
    if (tweening_) return;
    make();
    container_->setX(0);
    container_->setY(shown_ ? shownY() : hiddenY());
    if (content_) fill();
}

}  // namespace shell
