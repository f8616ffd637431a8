#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/events/EventDispatcher.h"

namespace zentrik {

// Listeners that a widget puts on other objects for a while (the stage during a drag), removed
// together. Holds the dispatchers weakly, so a group never keeps a stage alive.
class ListenerGroup {
public:
    ListenerGroup() = default;
    ListenerGroup(const ListenerGroup&) = delete;
    ListenerGroup& operator=(const ListenerGroup&) = delete;
    ~ListenerGroup() { clear(); }

    void add(const std::shared_ptr<rt::EventDispatcher>& target, std::string type, rt::EventDispatcher::Listener fn) {
        entries_.emplace_back(target, target->addEventListener(std::move(type), std::move(fn)));
    }
    void clear() {
        auto entries = std::exchange(entries_, {});
        for (auto& [target, id] : entries)
            if (auto t = target.lock()) t->removeEventListener(id);
    }
    bool empty() const { return entries_.empty(); }
    // Whether the group listens on `target` (it may be gone since).
    bool listensOn(const rt::EventDispatcher* target) const {
        for (const auto& [t, id] : entries_)
            if (t.lock().get() == target) return true;
        return false;
    }

private:
    std::vector<std::pair<std::weak_ptr<rt::EventDispatcher>, rt::ListenerId>> entries_;
};

}  // namespace zentrik
