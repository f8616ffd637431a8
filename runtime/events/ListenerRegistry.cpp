/*
 * Adds listeners to dispatchers and keeps a record of each, so that remove() can undo one and
 * removeAll(), which the destructor runs, the rest.
 */
#include "runtime/events/ListenerRegistry.h"

#include <algorithm>

namespace rt {

ListenerRegistry::~ListenerRegistry() { removeAll(); }

ListenerId ListenerRegistry::add(const std::shared_ptr<EventDispatcher>& dispatcher, std::string type,
                                 EventDispatcher::Listener listener, bool useCapture, int priority) {
    // The type goes in unmoved because the entry below still needs the string.
    const ListenerId id = dispatcher->addEventListener(type, std::move(listener), useCapture, priority);
    entries_.push_back({dispatcher, std::move(type), id});
    return id;
}

void ListenerRegistry::remove(ListenerId id) {
    auto entry = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (entry == entries_.end()) return;
    if (auto dispatcher = entry->dispatcher.lock()) dispatcher->removeEventListener(id);
    entries_.erase(entry);
}

void ListenerRegistry::removeAll() {
    // Taken out first: a listener's removal may run code that adds or removes others.
    const std::vector<Entry> entries = std::move(entries_);
    // A moved-from vector is only promised to be valid, so this makes it empty for certain.
    entries_.clear();
    for (const Entry& entry : entries)
        if (auto dispatcher = entry.dispatcher.lock()) dispatcher->removeEventListener(entry.id);
}

}  // namespace rt
