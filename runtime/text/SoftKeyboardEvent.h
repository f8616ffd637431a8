#pragma once

#include <memory>
#include <string>

#include "runtime/events/Event.h"

namespace rt {

// What opened the device keyboard: the application (assignFocus) or the user (a tap on the field).
enum class SoftKeyboardTrigger { ContentTriggered, UserTriggered };

// The device keyboard opening and closing over an input field; sent to the field, not bubbling.
class SoftKeyboardEvent : public Event {
public:
    static constexpr const char* SOFT_KEYBOARD_ACTIVATING = "softKeyboardActivating";
    static constexpr const char* SOFT_KEYBOARD_ACTIVATE = "softKeyboardActivate";
    static constexpr const char* SOFT_KEYBOARD_DEACTIVATE = "softKeyboardDeactivate";

    SoftKeyboardEvent(std::string type, SoftKeyboardTrigger trigger) : Event(std::move(type)), trigger_(trigger) {}

    SoftKeyboardTrigger triggerType() const { return trigger_; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<SoftKeyboardEvent>(type(), trigger_); }

private:
    SoftKeyboardTrigger trigger_;
};

}  // namespace rt
