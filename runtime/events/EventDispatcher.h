#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Event;

// Identifies one registration; removal by it works at any time, also during a dispatch.
using ListenerId = uint64_t;

class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
public:
    using Listener = std::function<void(Event&)>;

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // Higher priorities run first; equal priorities in registration order. A listener added to an
    // object while the event is at it waits for the next dispatch (one added to an object further
    // along the path still hears this one); a listener removed during a dispatch does not run again.
    // Virtual, with removeEventListener, so that a wrapper can route types to an object it wraps
    // whatever the static type its callers hold.
    virtual ListenerId addEventListener(std::string type, Listener listener, bool useCapture = false, int priority = 0);

    // A listener that takes the event as its own class; events of another class are passed over.
    template <class E, class F>
    ListenerId on(std::string type, F&& fn, bool useCapture = false, int priority = 0) {
        return addEventListener(
            std::move(type),
            [f = std::forward<F>(fn)](Event& e) {
                if (auto* typed = dynamic_cast<E*>(&e)) f(*typed);
            },
            useCapture, priority);
    }

    virtual bool removeEventListener(ListenerId id);
    void removeAllEventListeners(std::string_view type);
    bool hasEventListener(std::string_view type) const;
    // Whether this object or one of its ancestors listens to `type`.
    bool willTrigger(std::string_view type) const;

    // Runs the capture, target and bubble phases. Returns false when the default was prevented.
    bool dispatchEvent(Event& event);
    bool dispatchEvent(Event&& event) { return dispatchEvent(event); }

    // The object that the bubble phase goes to next (a display object's parent).
    virtual EventDispatcher* eventParent() const { return nullptr; }

    std::shared_ptr<EventDispatcher> sharedDispatcher() { return weak_from_this().lock(); }

protected:
    // Called when the first listener of a type is added and when the last one goes; the runtime
    // uses it for broadcast events (frames) that reach objects off the display list.
    virtual void listenersChanged(std::string_view /*type*/, bool /*hasAny*/) {}

private:
    struct Registration {
        ListenerId id;
        std::string type;
        std::shared_ptr<Listener> listener;
        bool useCapture;
        int priority;
        bool removed = false;
    };

    void invokeListeners(Event& event, bool capturePhase);
    void compactAfterDispatch();
    size_t countOfType(std::string_view type) const;

    std::vector<Registration> registrations_;
    int dispatchDepth_ = 0;
    bool needsCompaction_ = false;
};

}  // namespace rt
