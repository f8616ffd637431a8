/*
 * Builds whole gestures and key strokes from single router calls, moving the scheduler on during a
 * drag.
 */
#include "runtime/input/InputInjector.h"

#include <algorithm>

#include "runtime/time/Scheduler.h"

namespace rt {

InputInjector::InputInjector(const std::shared_ptr<Stage>& stage) : router_(InputRouter::of(stage)) {}

void InputInjector::click(double x, double y) {
    press(x, y);
    release(x, y);
}

void InputInjector::drag(Point from, Point to, int steps, double msPerStep) {
    // At least one step keeps the division below valid and makes the last move land on `to`, where
    // t is 1.
    steps = std::max(steps, 1);
    press(from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
        Scheduler::instance().advance(msPerStep);
        double t = static_cast<double>(i) / steps;
        move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    release(to.x, to.y);
}

bool InputInjector::key(uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers) {
    // The key up is sent either way; only the key down decides the result.
    bool prevented = router_->keyDown(keyCode, charCode, modifiers);
    router_->keyUp(keyCode, charCode, modifiers);
    return prevented;
}

}  // namespace rt
