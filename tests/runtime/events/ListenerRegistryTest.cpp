/*
 * Exercises a registry that attaches listeners to event dispatchers and takes them off again,
 * singly, all at once or when it is destroyed. The tests watch it from outside by dispatching
 * "ping" and seeing which callbacks ran and in what order. Callbacks capture locals by reference,
 * so those locals must outlive each dispatch.
 */
#include "runtime/events/ListenerRegistry.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/events/Event.h"

namespace rt {
namespace {

struct Counted {
    std::shared_ptr<EventDispatcher> stage = std::make_shared<EventDispatcher>();
    int heard = 0;

    // Returns only what this dispatch added, so tests can fire repeatedly without resetting heard.
    int fire() {
        const int before = heard;
        Event event("ping");
        stage->dispatchEvent(event);
        return heard - before;
    }
};

TEST(ListenerRegistryTest, RemovesOneOrAllOfWhatItAdded) {
    Counted c;
    ListenerRegistry registry;
    const ListenerId first = registry.add(c.stage, "ping", [&c](Event&) { ++c.heard; });
    registry.add(c.stage, "ping", [&c](Event&) { ++c.heard; });
    // Weighs 10 against the others' 1, so one sum shows who answered: 12, then 11, then 10.
    c.stage->addEventListener("ping", [&c](Event&) { c.heard += 10; });  // not the registry's
    EXPECT_EQ(12, c.fire());
    EXPECT_EQ(2u, registry.size());

    registry.remove(first);
    registry.remove(first);  // a second removal finds nothing
    EXPECT_EQ(11, c.fire());
    EXPECT_EQ(1u, registry.size());

    registry.removeAll();
    EXPECT_EQ(10, c.fire()) << "only the listener it did not add stays";
    EXPECT_EQ(0u, registry.size());
}

TEST(ListenerRegistryTest, ItsEndTakesItsListenersOffAndAGoneDispatcherIsPassedOver) {
    Counted kept;
    auto gone = std::make_shared<EventDispatcher>();
    {
        // The inner block ends the registry before the last fire, so its destructor has to do the
        // removal.
        ListenerRegistry registry;
        registry.add(kept.stage, "ping", [&kept](Event&) { ++kept.heard; });
        registry.add(gone, "ping", [](Event&) {});
        gone.reset();
        EXPECT_EQ(1, kept.fire());
    }
    EXPECT_EQ(0, kept.fire());
}

TEST(ListenerRegistryTest, PriorityAndPhaseReachTheDispatcher) {
    Counted c;
    ListenerRegistry registry;
    std::string order;
    // Added first but expected last, so insertion order alone would fail.
    registry.add(c.stage, "ping", [&order](Event&) { order += "late "; }, false, -1);
    registry.add(c.stage, "ping", [&order](Event&) { order += "early "; });
    c.fire();
    EXPECT_EQ("early late ", order);
}

}  // namespace
}  // namespace rt
