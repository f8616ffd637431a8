#pragma once

#include <memory>
#include <string>

#include "runtime/events/Event.h"

namespace rt {

// What a Timer dispatches: "timer" on every tick, "timerComplete" after the last one.
class TimerEvent : public Event {
public:
    static constexpr const char* TIMER = "timer";
    static constexpr const char* TIMER_COMPLETE = "timerComplete";

    explicit TimerEvent(std::string type) : Event(std::move(type)) {}

    std::unique_ptr<Event> clone() const override { return std::make_unique<TimerEvent>(type()); }
};

}  // namespace rt
