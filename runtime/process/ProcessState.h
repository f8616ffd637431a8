#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace rt {

// The one owner of the process-wide state of every layer: the worker threads, the objects that live
// for the whole run (the engine's manager, the running tweens, the store, the input routers), and
// the registries that such objects leave when they die (the playing clips, the fonts).
//
// Each part is made on first use and all of them end together when the process exits, in one order
// whatever the order they were made in: the workers stop first, then the owners go, newest first,
// and the registries last, so that everything an owner releases still finds them. A part asked for
// while the parts end is made anew and ends in the same pass; one asked for after that is made and
// kept to the end of the process. Safe to use from any thread.
class ProcessState {
public:
    // What a part is, which decides when it ends.
    enum class Role { Workers, Owner, Registry };

    static ProcessState& instance();

    // A state of one's own (tests); the process's ends at exit.
    ProcessState() = default;
    ~ProcessState() { end(); }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // The process's one T, made on first use with the role given then.
    template <class T>
    T& get(Role role = Role::Owner) {
        std::lock_guard lock(mutex_);
        const size_t id = idOf<T>();
        if (id >= parts_.size()) parts_.resize(id + 1);
        if (!parts_[id]) {
            auto part = std::make_unique<Holder<T>>();
            part->role = role;
            T& value = part->value;
            parts_[id] = std::move(part);
            made_.push_back(id);
            return value;
        }
        return static_cast<Holder<T>&>(*parts_[id]).value;
    }

    // The process's T, or nullptr when it is not made (or has ended): for destructors, which must not
    // bring back a part that has gone.
    template <class T>
    T* find() {
        std::lock_guard lock(mutex_);
        const size_t id = idOf<T>();
        if (id >= parts_.size() || !parts_[id]) return nullptr;
        return &static_cast<Holder<T>&>(*parts_[id]).value;
    }

    // Ends every part in the order above; the process's runs when the process exits.
    void end();

private:
    struct Part {
        virtual ~Part() = default;
        Role role = Role::Owner;
    };
    template <class T>
    struct Holder : Part {
        T value{};
    };

    static size_t nextId();
    template <class T>
    static size_t idOf() {
        static const size_t id = nextId();
        return id;
    }

    // Takes out the newest part of `role`, or nullptr when none is left.
    std::unique_ptr<Part> takeNewest(Role role);

    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<Part>> parts_;  // by type id
    std::vector<size_t> made_;                  // type ids, oldest first
};

}  // namespace rt
