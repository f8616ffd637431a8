/*
 * Builds touch events that bubble according to their type unless the caller says otherwise.
 */
#include "runtime/input/TouchEvent.h"

#include <string_view>

namespace rt {

namespace {
bool bubblesByDefault(std::string_view type) {
    return type != TouchEvent::TOUCH_ROLL_OVER && type != TouchEvent::TOUCH_ROLL_OUT;
}
}  // namespace

// Moving `type` here could leave bubblesByDefault() reading an emptied string, since argument
// order is unspecified.
TouchEvent::TouchEvent(std::string type) : TouchEvent(type, bubblesByDefault(type)) {}

TouchEvent::TouchEvent(std::string type, bool bubbles, bool cancelable)
    : PointerEvent(std::move(type), bubbles, cancelable) {}

std::unique_ptr<Event> TouchEvent::clone() const {
    // The three-argument constructor keeps an explicitly chosen bubbles flag.
    auto copy = std::make_unique<TouchEvent>(type(), bubbles(), cancelable());
    copy->copyPointerData(*this);
    copy->touchPointID_ = touchPointID_;
    copy->primary_ = primary_;
    return copy;
}

}  // namespace rt
