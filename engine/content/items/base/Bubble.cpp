/*
 * Animates an item's pop-up button in and out. Showing measures the target scale and grows the
 * button towards it, hiding shrinks it and turns it invisible at the end, and stopping cuts either
 * short.
 */
#include "engine/content/items/base/Bubble.h"

#include "runtime/animation/Tween.h"

namespace engine {

namespace {

const rt::Easing kCubicOut(rt::Easing::Family::Cubic, rt::Easing::Mode::Out);

}  // namespace

void Bubble::showBubble() {
    if (!bubbleBtn) return;
    // Back to 1 before measuring, or the 0.1 left by an earlier hide would count in the target
    // scale.
    bubbleBtn->setScaleX(1);
    bubbleBtn->setScaleY(1);
    const auto target = screenScale(*bubbleBtn);
    if (!target) return;
    bubbleBtn->setScaleX(kSmallScale);
    bubbleBtn->setScaleY(kSmallScale);
    bubbleBtn->setVisible(true);
    bubbleBtn->setAlpha(0);
    rt::Tween::to(bubbleBtn, kSeconds,
                  {.values = {{"scaleX", *target}, {"scaleY", *target}, {"alpha", 1}}, .ease = kCubicOut});
}

void Bubble::hideBubble() {
    if (!bubbleBtn) return;
    bubbleBtn->setVisible(true);
    bubbleBtn->setAlpha(1);
    std::weak_ptr<rt::DisplayObject> button = bubbleBtn;
    rt::Tween::to(bubbleBtn, kSeconds,
                  {.values = {{"scaleX", kSmallScale}, {"scaleY", kSmallScale}, {"alpha", 0}},
                   .ease = kCubicOut,
                   .onComplete = [button] {
                       if (auto b = button.lock()) b->setVisible(false);
                   }});
}

void Bubble::stopInteraction() {
    if (!bubbleBtn) return;
    // The tweens go first, since a running one would go on changing the button; killing a hide
    // also means it must be made invisible here.
    rt::Tween::killTweensOf(bubbleBtn.get());
    bubbleBtn->setVisible(false);
}

}  // namespace engine
