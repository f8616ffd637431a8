/*
 * Pins down how events travel through a three-level display tree: which listeners run, in what
 * order, and what changes when a listener adds, removes or stops something midway. Listeners made
 * by the fixture append a line to a shared log, and a test dispatches from the leaf and compares
 * the whole log, so a missing, extra or misplaced call shows up. The last tests turn to
 * cancelling, typed listeners and the queries for registered listeners.
 */
#include "runtime/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/input/MouseEvent.h"
#include "tests/runtime/TestShapes.h"

namespace rt {
namespace {

// The switch has no default, so compilers can warn when a phase is added; None and stray values
// fall through to the final return.
const char* phaseName(EventPhase p) {
    switch (p) {
        case EventPhase::Capturing: return "capture";
        case EventPhase::AtTarget: return "target";
        case EventPhase::Bubbling: return "bubble";
        case EventPhase::None: break;
    }
    return "none";
}

// root > mid > leaf, each with a capture and a bubble listener that log
// "<phase>@<currentTarget>" (and the registration's own tag when one is given).
class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->setName("root");
        mid->setName("mid");
        leaf->setName("leaf");
        root->addChild(mid);
        mid->addChild(leaf);
    }

    EventDispatcher::Listener logger(std::string tag = "") {
        // The tag is copied because the listener outlives this call. The "?" stands in when the
        // current target is missing or is not a DisplayObject, so a test fails on text instead of
        // crashing.
        return [this, tag](Event& e) {
            auto current = e.currentTargetAs<DisplayObject>();
            log.push_back(std::string(phaseName(e.eventPhase())) + "@" + (current ? current->name() : "?") + tag);
        };
    }
    void listenEverywhere(const std::string& type) {
        for (auto& o : {root, mid, leaf}) {
            // The third argument chooses the phase: true registers for capture, false for the
            // target and bubble phases.
            o->addEventListener(type, logger(), true);
            o->addEventListener(type, logger(), false);
        }
    }

    std::shared_ptr<test::BoxContainer> root = test::container();
    std::shared_ptr<test::BoxContainer> mid = test::container();
    // The fixture holds its own reference to each object besides the parent's, so removal from the
    // tree alone does not destroy one.
    std::shared_ptr<test::BoxContainer> leaf = test::container();
    std::vector<std::string> log;
};

struct PhaseCase {
    bool bubbles;
    std::vector<std::string> expected;
};

class EventDispatcherPhaseTest : public EventDispatcherTest, public ::testing::WithParamInterface<PhaseCase> {};

// The leaf's own capture listener never appears: capture hears only events aimed below its object.
TEST_P(EventDispatcherPhaseTest, CapturesFromTheRootThenTargetThenBubblesUp) {
    listenEverywhere("ping");
    // A named event rather than a temporary, because its state is inspected after the dispatch:
    // the target stays set, while the current target and the phase are reset.
    Event e("ping", GetParam().bubbles);
    leaf->dispatchEvent(e);
    EXPECT_EQ(log, GetParam().expected);
    EXPECT_EQ(e.target(), leaf.get());
    EXPECT_EQ(e.currentTarget(), nullptr);
    EXPECT_EQ(e.eventPhase(), EventPhase::None);
}

// A non-bubbling event still goes through the capture phase; the flag only cuts off the way back
// up.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDispatcherPhaseTest,
    ::testing::Values(PhaseCase{true, {"capture@root", "capture@mid", "target@leaf", "bubble@mid", "bubble@root"}},
                      PhaseCase{false, {"capture@root", "capture@mid", "target@leaf"}}));

TEST_F(EventDispatcherTest, HigherPrioritiesFirstThenRegistrationOrder) {
    // Registered in mixed order so that neither registration order nor priority alone gives the
    // expected log. Priorities sort downwards, 5, 0, -1, and equal ones keep their order of
    // registration.
    leaf->addEventListener("ping", logger(" p0 first"), false, 0);
    leaf->addEventListener("ping", logger(" p5 first"), false, 5);
    leaf->addEventListener("ping", logger(" p0 second"), false, 0);
    leaf->addEventListener("ping", logger(" p-1"), false, -1);
    leaf->addEventListener("ping", logger(" p5 second"), false, 5);
    leaf->dispatchEvent(Event("ping"));
    EXPECT_EQ(log, (std::vector<std::string>{"target@leaf p5 first", "target@leaf p5 second", "target@leaf p0 first",
                                             "target@leaf p0 second", "target@leaf p-1"}));
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextVisitOfItsObject) {
    // One added on the object being dispatched to waits for the next dispatch; one added on an
    // ancestor that the bubble phase has yet to reach hears this very event when it gets there.
    bool added = false;
    leaf->addEventListener("ping", [&](Event&) {
        // Without this guard each dispatch would add another pair of listeners, and later logs
        // would grow.
        if (added) return;
        added = true;
        leaf->addEventListener("ping", logger(" late"));
        root->addEventListener("ping", logger(" late"));
    });
    leaf->dispatchEvent(Event("ping", true));
    EXPECT_EQ(log, std::vector<std::string>{"bubble@root late"});
    log.clear();
    // The listener added on the leaf now takes part, and each late listener is heard exactly once.
    leaf->dispatchEvent(Event("ping", true));
    EXPECT_EQ(log, (std::vector<std::string>{"target@leaf late", "bubble@root late"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchDoesNotRunAgain) {
    // The ids are declared first and captured by reference because they are assigned only after
    // the lambda exists; by the time it runs they hold real values.
    ListenerId later = 0, self = 0, onRoot = 0;
    self = leaf->addEventListener("ping", [&](Event& e) {
        logger(" self")(e);
        EXPECT_TRUE(leaf->removeEventListener(self));
        // This listener is next in line on the same object, in a visit already under way, yet it
        // must not run.
        EXPECT_TRUE(leaf->removeEventListener(later));
        EXPECT_TRUE(root->removeEventListener(onRoot));
    });
    later = leaf->addEventListener("ping", logger(" later"));
    onRoot = root->addEventListener("ping", logger(" root"));
    root->addEventListener("ping", logger(" stays"));

    leaf->dispatchEvent(Event("ping", true));
    leaf->dispatchEvent(Event("ping", true));
    // In the first dispatch the leaf's first listener removes itself and two others, so only
    // "stays" follows. The second dispatch finds nothing left on the leaf.
    EXPECT_EQ(log, (std::vector<std::string>{"target@leaf self", "bubble@root stays", "bubble@root stays"}));
    // Removing an id a second time reports false and does no harm.
    EXPECT_FALSE(leaf->removeEventListener(self));
    EXPECT_FALSE(leaf->hasEventListener("ping"));
}

struct StopCase {
    bool immediate;
    std::vector<std::string> expected;
};

class EventDispatcherStopTest : public EventDispatcherTest, public ::testing::WithParamInterface<StopCase> {};

// Both kinds of stop keep the root from hearing. They differ on the object itself: after a plain
// stop its second listener still runs, after an immediate one it does not.
TEST_P(EventDispatcherStopTest, StopEndsThePathImmediateAlsoTheRestOfTheObject) {
    mid->addEventListener("ping", [&](Event& e) {
        logger(" stopper")(e);
        GetParam().immediate ? e.stopImmediatePropagation() : e.stopPropagation();
    });
    mid->addEventListener("ping", logger(" next"));
    root->addEventListener("ping", logger());
    leaf->dispatchEvent(Event("ping", true));
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventDispatcherStopTest,
                         ::testing::Values(StopCase{false, {"bubble@mid stopper", "bubble@mid next"}},
                                           StopCase{true, {"bubble@mid stopper"}}));

TEST_F(EventDispatcherTest, StopInCaptureKeepsTheTargetFromHearing) {
    // Registered before the loggers, so it runs first on the root. The root's own capture logger
    // still runs, because a plain stop lets the current object finish; mid and leaf hear nothing.
    root->addEventListener("ping", [](Event& e) { e.stopPropagation(); }, true);
    listenEverywhere("ping");
    leaf->dispatchEvent(Event("ping", true));
    EXPECT_EQ(log, std::vector<std::string>{"capture@root"});
}

TEST_F(EventDispatcherTest, RemovingTheTargetMidDispatchKeepsTheFixedPath) {
    // The only owner of the target is its parent, so removal drops the last outside reference.
    DisplayObject* target = leaf.get();
    // From here mid holds the only reference. The raw pointer is good for setting up and
    // dispatching, but must not be used after the dispatch, when the object may be gone.
    leaf.reset();
    target->addEventListener("ping", [&](Event& e) {
        logger(" remover")(e);
        mid->removeChild(target->sharedObject());
    });
    target->addEventListener("ping", logger(" after"));
    mid->addEventListener("ping", logger());
    root->addEventListener("ping", logger());

    target->dispatchEvent(Event("ping", true));
    // The second listener on the target still runs, so the dispatch itself must keep the object
    // alive. Mid and root still hear the event, because the path was fixed before the removal.
    EXPECT_EQ(log, (std::vector<std::string>{"target@leaf remover", "target@leaf after", "bubble@mid", "bubble@root"}));
    EXPECT_EQ(mid->numChildren(), 0);
}

TEST_F(EventDispatcherTest, PreventDefaultOnlyOnCancelableEvents) {
    leaf->addEventListener("ping", [](Event& e) { e.preventDefault(); });
    // dispatchEvent returns false when the default was prevented. The last constructor argument
    // makes an event cancelable; without it preventDefault has no effect and the result stays
    // true.
    EXPECT_FALSE(leaf->dispatchEvent(Event("ping", true, true)));
    EXPECT_TRUE(leaf->dispatchEvent(Event("ping", true, false)));
}

TEST_F(EventDispatcherTest, TypedListenerHearsOnlyItsEventClass) {
    int mouse = 0;
    leaf->on<MouseEvent>("ping", [&](MouseEvent& e) { mouse += e.buttonDown() ? 10 : 1; });
    MouseEvent down("ping");
    down.setButtonDown(true);
    leaf->dispatchEvent(down);
    leaf->dispatchEvent(Event("ping"));
    // The count shows one call with the button seen as down. The plain Event shares the type name
    // but is not a MouseEvent, so the listener is skipped.
    EXPECT_EQ(mouse, 10);
}

TEST_F(EventDispatcherTest, WillTriggerSeesListenersOfAncestors) {
    root->addEventListener("ping", logger());
    // willTrigger looks at the object and its ancestors, hasEventListener at the object alone, so
    // the same leaf gives two different answers.
    EXPECT_TRUE(leaf->willTrigger("ping"));
    EXPECT_FALSE(leaf->hasEventListener("ping"));
    EXPECT_FALSE(root->willTrigger("pong"));
}

}  // namespace
}  // namespace rt
