#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/events/EventDispatcher.h"

namespace rt {

// The listeners that a long-lived owner (a module's manager) puts on dispatchers that outlive the
// parts that asked for them, the stage above all: one entry [dispatcher, type, handle] each, so that
// one tear-down takes every one of them off again. The registry holds its dispatchers weakly; a
// dispatcher that is gone has nothing left to remove.
class ListenerRegistry {
public:
    struct Entry {
        std::weak_ptr<EventDispatcher> dispatcher;
        std::string type;
        ListenerId id = 0;
    };

    ListenerRegistry() = default;
    ListenerRegistry(const ListenerRegistry&) = delete;
    ListenerRegistry& operator=(const ListenerRegistry&) = delete;
    // Takes every listener off.
    ~ListenerRegistry();

    // Adds the listener to `dispatcher` and records it.
    ListenerId add(const std::shared_ptr<EventDispatcher>& dispatcher, std::string type,
                   EventDispatcher::Listener listener, bool useCapture = false, int priority = 0);
    // Takes the listener off its dispatcher and out of the registry; an unknown id does nothing.
    void remove(ListenerId id);
    void removeAll();

    std::size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace rt
