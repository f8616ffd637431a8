/*
 * Pairs an event type with two byte counts that are fixed at construction.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/events/Event.h"

namespace rt {

// Bytes arrived so far; bytesTotal is 0 while the size is unknown.
class ProgressEvent : public Event {
public:
    static constexpr const char* PROGRESS = "progress";

    ProgressEvent(std::string type, uint64_t loaded, uint64_t total)
        : Event(std::move(type)), bytesLoaded_(loaded), bytesTotal_(total) {}

    uint64_t bytesLoaded() const { return bytesLoaded_; }
    uint64_t bytesTotal() const { return bytesTotal_; }

    // Builds a full ProgressEvent from the stored type and counts, so a copy made through an Event
    // pointer still carries both numbers.
    std::unique_ptr<Event> clone() const override {
        return std::make_unique<ProgressEvent>(type(), bytesLoaded_, bytesTotal_);
    }

private:
    uint64_t bytesLoaded_;
    uint64_t bytesTotal_;
};

}  // namespace rt
