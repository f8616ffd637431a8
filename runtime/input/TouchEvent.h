#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/input/PointerEvent.h"

namespace rt {

// One touch point's input. The mouse is touch point 0 while its button is down. Every type
// bubbles except touchRollOver and touchRollOut.
class TouchEvent : public PointerEvent {
public:
    static constexpr const char* TOUCH_BEGIN = "touchBegin";
    static constexpr const char* TOUCH_MOVE = "touchMove";
    static constexpr const char* TOUCH_END = "touchEnd";
    static constexpr const char* TOUCH_TAP = "touchTap";
    static constexpr const char* TOUCH_OVER = "touchOver";
    static constexpr const char* TOUCH_OUT = "touchOut";
    static constexpr const char* TOUCH_ROLL_OVER = "touchRollOver";
    static constexpr const char* TOUCH_ROLL_OUT = "touchRollOut";

    // Bubbles as its type does by default.
    explicit TouchEvent(std::string type);
    TouchEvent(std::string type, bool bubbles, bool cancelable = false);

    int64_t touchPointID() const { return touchPointID_; }
    void setTouchPointID(int64_t id) { touchPointID_ = id; }
    // The first finger down while no other was: it drives the mouse events too.
    bool isPrimaryTouchPoint() const { return primary_; }
    void setPrimaryTouchPoint(bool v) { primary_ = v; }

    std::unique_ptr<Event> clone() const override;

private:
    int64_t touchPointID_ = 0;
    bool primary_ = false;
};

}  // namespace rt
