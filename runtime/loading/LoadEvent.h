#pragma once

#include "runtime/events/Event.h"

namespace rt {

// Plain event types that loaders dispatch (progress, errors and HTTP status have their own classes).
struct LoadEvent {
    static constexpr const char* OPEN = "open";
    static constexpr const char* INIT = "init";
    static constexpr const char* UNLOAD = "unload";
    static constexpr const char* COMPLETE = Event::COMPLETE;
};

}  // namespace rt
