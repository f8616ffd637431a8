#pragma once

#include <memory>
#include <string>

#include "runtime/input/PointerEvent.h"

namespace rt {

// Mouse input (and the primary finger's). Every type bubbles except rollOver and rollOut, which
// each object of a changed over chain receives on its own.
class MouseEvent : public PointerEvent {
public:
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* CLICK = "click";
    static constexpr const char* DOUBLE_CLICK = "doubleClick";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";
    static constexpr const char* RELEASE_OUTSIDE = "releaseOutside";

    // Bubbles as its type does by default.
    explicit MouseEvent(std::string type);
    MouseEvent(std::string type, bool bubbles, bool cancelable = false);

    bool buttonDown() const { return buttonDown_; }
    void setButtonDown(bool v) { buttonDown_ = v; }
    // Wheel steps; positive scrolls up (away from the user).
    double delta() const { return delta_; }
    void setDelta(double v) { delta_ = v; }

    std::unique_ptr<Event> clone() const override;

private:
    bool buttonDown_ = false;
    double delta_ = 0;
};

}  // namespace rt
