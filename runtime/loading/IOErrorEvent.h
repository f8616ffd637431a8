/*
 * Carries the reason for a failed load as an event; the text is given at construction, has no
 * setter, and goes along with the type when clone() makes a new event.
 */
#pragma once

#include <memory>
#include <string>

#include "runtime/events/Event.h"

namespace rt {

// A load that failed; `text` says why.
class IOErrorEvent : public Event {
public:
    static constexpr const char* IO_ERROR = "ioError";

    IOErrorEvent(std::string type, std::string text) : Event(std::move(type)), text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<IOErrorEvent>(type(), text_); }

private:
    std::string text_;
};

}  // namespace rt
