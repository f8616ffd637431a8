#pragma once

#include <memory>
#include <string>

namespace rt {

class EventDispatcher;

enum class EventPhase { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

// An event travels from the root down to its target (capture), at the target, and back up
// (bubble, when `bubbles`). Targets are valid for the length of the dispatch.
class Event {
public:
    // Event types the runtime itself dispatches.
    static constexpr const char* ADDED = "added";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* EXIT_FRAME = "exitFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* CANCEL = "cancel";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    bool cancelable() const { return cancelable_; }
    EventPhase eventPhase() const { return phase_; }

    EventDispatcher* target() const { return target_; }
    EventDispatcher* currentTarget() const { return currentTarget_; }
    // The targets as shared pointers of a given class (empty when they are of another class).
    template <class T>
    std::shared_ptr<T> targetAs() const;
    template <class T>
    std::shared_ptr<T> currentTargetAs() const;

    void stopPropagation() { stopped_ = true; }
    void stopImmediatePropagation() { stopped_ = stoppedImmediate_ = true; }
    bool isPropagationStopped() const { return stopped_; }
    void preventDefault() { if (cancelable_) defaultPrevented_ = true; }
    bool isDefaultPrevented() const { return defaultPrevented_; }

    // A fresh copy for re-dispatch: same type and payload, no dispatch state.
    virtual std::unique_ptr<Event> clone() const { return std::make_unique<Event>(type_, bubbles_, cancelable_); }

private:
    friend class EventDispatcher;
    void beginDispatch(EventDispatcher* target) {
        target_ = target;
        currentTarget_ = nullptr;
        phase_ = EventPhase::None;
        stopped_ = stoppedImmediate_ = false;
    }

    std::string type_;
    bool bubbles_;
    bool cancelable_;
    EventPhase phase_ = EventPhase::None;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    bool stopped_ = false;
    bool stoppedImmediate_ = false;
    bool defaultPrevented_ = false;
};

}  // namespace rt

#include "runtime/events/EventDispatcher.h"

namespace rt {

template <class T>
std::shared_ptr<T> Event::targetAs() const {
    return target_ ? std::dynamic_pointer_cast<T>(target_->sharedDispatcher()) : nullptr;
}

template <class T>
std::shared_ptr<T> Event::currentTargetAs() const {
    return currentTarget_ ? std::dynamic_pointer_cast<T>(currentTarget_->sharedDispatcher()) : nullptr;
}

}  // namespace rt
