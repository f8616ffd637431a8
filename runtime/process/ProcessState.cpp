#include "runtime/process/ProcessState.h"

#include <atomic>
#include <cstdlib>

namespace rt {

ProcessState& ProcessState::instance() {
    // Never destroyed: parts that end late (and objects that outlive them) may still ask for it.
    static ProcessState* state = [] {
        auto* made = new ProcessState;
        std::atexit([] { instance().end(); });
        return made;
    }();
    return *state;
}

size_t ProcessState::nextId() {
    static std::atomic<size_t> next{0};
    return next++;
}

std::unique_ptr<ProcessState::Part> ProcessState::takeNewest(Role role) {
    std::lock_guard lock(mutex_);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const size_t id = *it;
        if (parts_[id]->role != role) continue;
        made_.erase(std::next(it).base());
        return std::move(parts_[id]);
    }
    return nullptr;
}

void ProcessState::end() {
    // Each part ends outside the lock: its destructor may ask for other parts, or wait for a worker
    // that does.
    for (;;) {
        std::unique_ptr<Part> part = takeNewest(Role::Workers);
        if (!part) part = takeNewest(Role::Owner);
        if (!part) part = takeNewest(Role::Registry);
        if (!part) return;
        part.reset();
    }
}

}  // namespace rt
