#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"

namespace rt {

// A key press or release, sent to the focused object (or the stage). It bubbles and is
// cancelable: preventing the default of the Back key keeps the application from exiting.
class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    explicit KeyboardEvent(std::string type, uint32_t keyCode = 0, uint32_t charCode = 0, KeyModifiers modifiers = {});

    uint32_t keyCode() const { return keyCode_; }
    // The character the key types (0 for keys that type none).
    uint32_t charCode() const { return charCode_; }
    const KeyModifiers& modifiers() const { return modifiers_; }
    bool ctrlKey() const { return modifiers_.ctrl; }
    bool shiftKey() const { return modifiers_.shift; }
    bool altKey() const { return modifiers_.alt; }

    std::unique_ptr<Event> clone() const override;

private:
    uint32_t keyCode_;
    uint32_t charCode_;
    KeyModifiers modifiers_;
};

}  // namespace rt
