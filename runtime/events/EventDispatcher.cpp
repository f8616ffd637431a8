/*
 * Keeps an object's listeners in one priority-sorted list and carries events through them.
 * dispatchEvent fixes the chain of ancestors, then calls invokeListeners on the nodes for capture,
 * target and bubbling. Listeners may add, remove or dispatch while they run: invokeListeners works
 * from a snapshot of ids, and removal only flags entries until the outermost dispatch on that
 * object ends. listenersChanged is called when a type's count of live registrations leaves or
 * reaches zero.
 */
#include "runtime/events/EventDispatcher.h"

#include <algorithm>

#include "runtime/events/Event.h"

namespace rt {

namespace {
// Shared by all dispatchers, so an id from one object matches no registration on another.
ListenerId nextListenerId = 1;
}

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(std::string type, Listener listener, bool useCapture, int priority) {
    ListenerId id = nextListenerId++;
    // Counted before the insertion, and over capture and non-capture listeners alike.
    bool first = countOfType(type) == 0;
    // Keep the list sorted by priority (descending), registration order within a priority.
    auto pos = std::find_if(registrations_.begin(), registrations_.end(),
                            [&](const Registration& r) { return r.priority < priority; });
    // The registration takes over `type` by move, but listenersChanged still needs it afterwards.
    std::string typeCopy = type;
    registrations_.insert(pos, Registration{id, std::move(type), std::make_shared<Listener>(std::move(listener)),
                                            useCapture, priority});
    if (first) listenersChanged(typeCopy, true);
    return id;
}

bool EventDispatcher::removeEventListener(ListenerId id) {
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.id == id && !r.removed; });
    if (it == registrations_.end()) return false;
    // Copied because erasing the entry would destroy the string that the count below needs.
    std::string type = it->type;
    if (dispatchDepth_ > 0) {
        it->removed = true;
        needsCompaction_ = true;
    } else {
        registrations_.erase(it);
    }
    if (countOfType(type) == 0) listenersChanged(type, false);
    return true;
}

void EventDispatcher::removeAllEventListeners(std::string_view type) {
    // Ids are gathered first, since removeEventListener may erase from the vector being walked.
    std::vector<ListenerId> ids;
    for (const Registration& r : registrations_)
        if (!r.removed && r.type == type) ids.push_back(r.id);
    for (ListenerId id : ids) removeEventListener(id);
}

size_t EventDispatcher::countOfType(std::string_view type) const {
    return std::count_if(registrations_.begin(), registrations_.end(),
                         [&](const Registration& r) { return !r.removed && r.type == type; });
}

bool EventDispatcher::hasEventListener(std::string_view type) const { return countOfType(type) > 0; }

bool EventDispatcher::willTrigger(std::string_view type) const {
    for (const EventDispatcher* d = this; d; d = d->eventParent())
        if (d->hasEventListener(type)) return true;
    return false;
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
    // Listeners added from here on wait for the next dispatch: take the ids present now.
    std::vector<ListenerId> ids;
    ids.reserve(registrations_.size());
    for (const Registration& r : registrations_)
        if (!r.removed && r.useCapture == capturePhase && r.type == event.type()) ids.push_back(r.id);
    if (ids.empty()) return;

    auto self = sharedDispatcher();  // a listener may drop the last outside reference
    ++dispatchDepth_;
    event.currentTarget_ = this;
    for (ListenerId id : ids) {
        // Looked up afresh for each id: an earlier listener may have added registrations, which
        // shifts entries or reallocates the vector.
        auto it = std::find_if(registrations_.begin(), registrations_.end(),
                               [&](const Registration& r) { return r.id == id; });
        if (it == registrations_.end() || it->removed) continue;
        std::shared_ptr<Listener> fn = it->listener;  // survives its own removal
        (*fn)(event);
        // stopPropagation alone lets the remaining listeners of this object run; only the
        // immediate form ends the loop.
        if (event.stoppedImmediate_) break;
    }
    --dispatchDepth_;
    // A nested dispatch on the same object brings the depth from 2 to 1 and leaves flagged entries
    // for the outer one to erase.
    if (dispatchDepth_ == 0 && needsCompaction_) compactAfterDispatch();
}

void EventDispatcher::compactAfterDispatch() {
    std::erase_if(registrations_, [](const Registration& r) { return r.removed; });
    needsCompaction_ = false;
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.beginDispatch(this);

    // The path is fixed when the dispatch begins; holding references keeps every node alive.
    std::vector<EventDispatcher*> ancestors;
    std::vector<std::shared_ptr<EventDispatcher>> keepAlive;
    keepAlive.push_back(sharedDispatcher());
    for (EventDispatcher* p = eventParent(); p; p = p->eventParent()) {
        ancestors.push_back(p);
        keepAlive.push_back(p->sharedDispatcher());
    }

    event.phase_ = EventPhase::Capturing;
    // Ancestors are stored nearest first, so capture walks them backwards: for C inside B inside A
    // the list is B, A; capture visits A, B and bubbling visits B, A.
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && !event.stopped_; ++it)
        (*it)->invokeListeners(event, true);

    // Capture listeners hear only events aimed below them, never at their own object.
    if (!event.stopped_) {
        event.phase_ = EventPhase::AtTarget;
        invokeListeners(event, false);
    }

    if (event.bubbles()) {
        event.phase_ = EventPhase::Bubbling;
        for (EventDispatcher* p : ancestors) {
            if (event.stopped_) break;
            p->invokeListeners(event, false);
        }
    }

    event.phase_ = EventPhase::None;
    event.currentTarget_ = nullptr;
    return !event.isDefaultPrevented();
}

}  // namespace rt
