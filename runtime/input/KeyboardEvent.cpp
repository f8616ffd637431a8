/*
 * Key events are always built bubbling and cancelable, so clone() needs to pass on only the type,
 * codes and modifiers.
 */
#include "runtime/input/KeyboardEvent.h"

namespace rt {

KeyboardEvent::KeyboardEvent(std::string type, uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers)
    : Event(std::move(type), true, true), keyCode_(keyCode), charCode_(charCode), modifiers_(modifiers) {}

std::unique_ptr<Event> KeyboardEvent::clone() const {
    return std::make_unique<KeyboardEvent>(type(), keyCode_, charCode_, modifiers_);
}

}  // namespace rt
