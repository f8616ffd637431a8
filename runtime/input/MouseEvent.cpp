/*
 * Builds mouse events that bubble according to their type unless the caller says otherwise.
 */
#include "runtime/input/MouseEvent.h"

#include <string_view>

namespace rt {

namespace {
bool bubblesByDefault(std::string_view type) {
    return type != MouseEvent::ROLL_OVER && type != MouseEvent::ROLL_OUT;
}
}  // namespace

// `type` is copied, not moved, because bubblesByDefault() reads it in the same argument list.
MouseEvent::MouseEvent(std::string type) : MouseEvent(type, bubblesByDefault(type)) {}

MouseEvent::MouseEvent(std::string type, bool bubbles, bool cancelable)
    : PointerEvent(std::move(type), bubbles, cancelable) {}

std::unique_ptr<Event> MouseEvent::clone() const {
    // Passing bubbles() on keeps a flag that differs from the type's default.
    auto copy = std::make_unique<MouseEvent>(type(), bubbles(), cancelable());
    copy->copyPointerData(*this);
    copy->buttonDown_ = buttonDown_;
    copy->delta_ = delta_;
    return copy;
}

}  // namespace rt
