/*
 * Tests the Scheduler, which runs posted tasks, timers and frames on a clock that the tests move
 * by hand. advance() steps that clock from one due event to the next, runPending() runs what is
 * due without moving it, and waitForWork() blocks for real time. The Scheduler is one shared
 * instance, so the fixture has to return it to a known state around each test. Callbacks mostly
 * append to a log with the clock time, and the tests compare the order and the times.
 */
#include "runtime/time/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
namespace {

// Unwatches itself when it dies, as display objects do.
class Watched : public EventDispatcher {
public:
    explicit Watched(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    // The scheduler is given a raw pointer by watchFrameEvents, so the object withdraws it before
    // its memory goes. The flag is optional and lets a test see the moment of destruction.
    ~Watched() override {
        Scheduler::instance().unwatchFrameEvents(this);
        if (destroyed_) *destroyed_ = true;
    }

private:
    bool* destroyed_;
};

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.reset();
        s.setErrorLog([this](const std::string& m) { errors.push_back(m); });
    }
    // reset() keeps frame hooks, so they are removed one by one. Hooks often capture locals of the
    // test body, which are gone by now, so they must not run in a later test. Removing an id that
    // a test has already removed just returns false.
    void TearDown() override {
        for (HookId id : hooks) s.removeFrameHook(id);
        s.setSkipIdleFrames(false);
        s.setWakeHandler(nullptr);
        s.reset();
    }

    // Remembers the id so that TearDown can remove the hook.
    HookId hook(FramePhase phase, Scheduler::Task fn) {
        HookId id = s.addFrameHook(phase, std::move(fn));
        hooks.push_back(id);
        return id;
    }
    // Records "what@time" in `log`.
    Scheduler::Task note(std::string what) {
        // The cast cuts off the fraction, so 99.5 is logged as 99 and a frame at 33.33 as 33.
        return [this, what] { log.push_back(what + "@" + std::to_string(static_cast<int>(s.now()))); };
    }
    // Adds the listeners but does not watch the object, so a test can choose the order of
    // watching. note() builds a task and the trailing () runs it at once, which reads the clock
    // during the dispatch.
    std::shared_ptr<Watched> listened(const std::string& name, bool* destroyed = nullptr) {
        auto d = std::make_shared<Watched>(destroyed);
        d->addEventListener(Event::ENTER_FRAME, [this, name](Event&) { note("enter " + name)(); });
        d->addEventListener(Event::EXIT_FRAME, [this, name](Event&) { note("exit " + name)(); });
        return d;
    }
    // The caller must keep the returned pointer: it is the owner, and the object unwatches itself
    // when it dies.
    std::shared_ptr<Watched> watched(const std::string& name) {
        auto d = listened(name);
        s.watchFrameEvents(d.get());
        return d;
    }

    Scheduler& s = Scheduler::instance();
    std::vector<std::string> errors;
    std::vector<std::string> log;
    std::vector<HookId> hooks;
};

// Within one instant, posted tasks run first, then timers in the order they were set, then the
// frame. The frame sends enter events in watch order, runs the Timeline and Tweens hooks, sends
// exit events and ends with Render. The hooks are added in reverse to show that the phase decides
// and not the order of adding.
TEST_F(SchedulerTest, OneInstantRunsPostedThenTimersThenTheFramePhases) {
    s.setFrameRate(10);  // frames at 100, 200, ...
    auto b = watched("b");
    auto a = watched("a");
    s.watchFrameEvents(b.get());  // a second watch changes nothing
    hook(FramePhase::Render, note("render"));
    hook(FramePhase::Tweens, note("tweens"));
    hook(FramePhase::Timeline, note("timeline"));
    s.setTimeout(100, note("timer 1"));
    s.setTimeout(100, note("timer 2"));
    s.setTimeout(99.5, [this] {
        note("timer 0")();
        s.post(note("posted"));  // waits for the next instant: 100
    });

    s.advance(100);

    EXPECT_EQ(log, (std::vector<std::string>{"timer 0@99", "posted@100", "timer 1@100", "timer 2@100",
                                             "enter b@100", "enter a@100", "timeline@100", "tweens@100",
                                             "exit b@100", "exit a@100", "render@100"}));
    EXPECT_EQ(s.now(), 100);
}

// Timers run by due time, so the one set second runs first. Inside a callback now() is the due
// time, 3 or 12.5, and not the target 20.
TEST_F(SchedulerTest, AdvanceMovesTheClockToEachEventAndEndsAtTheTarget) {
    std::vector<double> seen;
    s.setTimeout(12.5, [&] { seen.push_back(s.now()); });
    s.setTimeout(3, [&] { seen.push_back(s.now()); });
    s.advance(20);
    EXPECT_EQ(seen, (std::vector<double>{3, 12.5}));
    EXPECT_EQ(s.now(), 20);
}

// A zero delay waits for the next runPending() or advance(), and advance(0) is enough although the
// clock does not move.
TEST_F(SchedulerTest, ZeroDelayIsNeverSynchronous) {
    int runs = 0;
    s.setTimeout(0, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    s.runPending();
    EXPECT_EQ(runs, 1);

    s.setTimeout(0, [&] { ++runs; });
    s.advance(0);
    EXPECT_EQ(runs, 2);

    // Made by a callback: not inside it, nor at its instant, but at the next call.
    bool innerRan = false, ranInsideOuter = true;
    s.setTimeout(10, [&] {
        s.setTimeout(0, [&] { innerRan = true; });
        // The flag starts as true, so the check below also fails if the outer timer does not run.
        ranInsideOuter = innerRan;
    });
    s.advance(10);
    EXPECT_FALSE(ranInsideOuter);
    EXPECT_FALSE(innerRan);
    s.advance(0);
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(s.now(), 10);
}

// The half millisecond is not rounded down to "due now": calls at time 0 leave the timer waiting.
TEST_F(SchedulerTest, FractionalDelayRunsAtItsTimeNotBefore) {
    int runs = 0;
    s.setTimeout(0.5, [&] { ++runs; });
    s.advance(0);
    s.runPending();
    EXPECT_EQ(runs, 0);
    s.advance(0.5);
    EXPECT_EQ(runs, 1);
}

// Each run sets the next one for the same instant. Such a timer is held until the following call,
// so one call runs it once and returns instead of looping forever.
TEST_F(SchedulerTest, SelfRearmingZeroDelayCannotHoldTheLoop) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        s.setTimeout(0, again);
    };
    s.setTimeout(0, again);
    s.advance(0);
    EXPECT_EQ(runs, 1);
    s.advance(0);
    EXPECT_EQ(runs, 2);
    s.runPending();
    EXPECT_EQ(runs, 3);
}

// Due times are multiples of the period and not the last run plus the period. The steps do not
// meet the grid: 333.33 falls between 331.7 and 342.4, yet the callback sees 333.33. The fourth
// run would be due at 1333.33, past the 1070 covered here.
TEST_F(SchedulerTest, IntervalFiresOnItsGridWhateverTheSteps) {
    std::vector<double> seen;
    s.setInterval(1000.0 / 3, [&] { seen.push_back(s.now()); });
    for (int i = 0; i < 100; ++i) s.advance(10.7);  // 1070 ms in odd steps
    ASSERT_EQ(seen.size(), 3u);
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_DOUBLE_EQ(seen[k], (k + 1) * 1000.0 / 3);
}

TEST_F(SchedulerTest, CallbacksClearThemselvesAndOthers) {
    int ticks = 0, victimRuns = 0;
    // Declared before the timer exists because the callback needs its own id. It is captured by
    // reference and filled in when setInterval returns, well before the first tick.
    TimerId self = 0;
    TimerId victim = s.setTimeout(500, [&] { ++victimRuns; });
    self = s.setInterval(100, [&] {
        if (++ticks == 3) {
            EXPECT_TRUE(s.clearTimer(self));
            EXPECT_TRUE(s.clearTimer(victim));
        }
    });
    s.advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(victimRuns, 0);
    // A timer that is already gone and the id 0 are both answered with false.
    EXPECT_FALSE(s.clearTimer(self));
    EXPECT_FALSE(s.clearTimer(0));
}

// A zero-delay timer made inside a callback is held for the next call but can already be cleared
// by its id. The second advance is the call in which it would have run.
TEST_F(SchedulerTest, ClearingAHeldZeroDelayTimerStopsIt) {
    bool ran = false;
    s.setTimeout(5, [&] {
        TimerId id = s.setTimeout(0, [&] { ran = true; });
        EXPECT_TRUE(s.clearTimer(id));
    });
    s.advance(5);
    s.advance(5);
    EXPECT_FALSE(ran);
}

// One run of the frame count test: advance ms in pieces of step at rate fps and expect frames.
struct FrameCountCase {
    double fps;
    double ms;
    double step;
    int frames;
};

class SchedulerFrameCountTest : public SchedulerTest, public ::testing::WithParamInterface<FrameCountCase> {};

TEST_P(SchedulerFrameCountTest, FramesFallOnWholePeriods) {
    const FrameCountCase& c = GetParam();
    s.setFrameRate(c.fps);
    std::vector<double> times;
    hook(FramePhase::Timeline, [&] { times.push_back(s.now()); });
    // The last piece is cut so that the sum ends at ms: 1000 in steps of 7 makes 142 whole steps
    // to 994 and then one of 6.
    for (double t = 0; t < c.ms; t += c.step) s.advance(std::min(c.step, c.ms - t));
    ASSERT_EQ(static_cast<int>(times.size()), c.frames);
    for (size_t k = 0; k < times.size(); ++k) EXPECT_DOUBLE_EQ(times[k], (k + 1) * 1000.0 / c.fps);
}

// The cases cover one long step that has to run many frames, and steps shorter than a period, some
// of which run none. A frame due exactly at the end counts: at 12 fps the third one falls on 250.
INSTANTIATE_TEST_SUITE_P(Scheduler, SchedulerFrameCountTest,
                         ::testing::Values(FrameCountCase{30, 1000, 1000, 30}, FrameCountCase{30, 1000, 7, 30},
                                           FrameCountCase{24, 1000, 1000, 24}, FrameCountCase{60, 500, 16, 30},
                                           FrameCountCase{12, 250, 250, 3}));

// The scheduler has to accept a clock that is a rounding error short of the due time. Otherwise a
// frame would slip into the next step and the count would lag behind i.
TEST_F(SchedulerTest, StepsOfOnePeriodReachOneFrameEach) {
    int frames = 0;
    hook(FramePhase::Render, [&] { ++frames; });
    for (int i = 1; i <= 90; ++i) {
        s.advance(1000.0 / 30);  // the sum drifts below the frame times by rounding
        ASSERT_EQ(frames, i);
    }
}

TEST_F(SchedulerTest, FrameRateChangeCountsFromNow) {
    EXPECT_EQ(s.frameRate(), 30);
    std::vector<double> times;
    hook(FramePhase::Render, [&] {
        times.push_back(s.now());
        if (times.size() == 3) s.setFrameRate(10);  // from inside a frame: next at 100 + 100
    });
    s.advance(450);
    s.setFrameRate(20);  // between frames: next at 450 + 50
    s.advance(100);
    // Frames fall at 33.3, 66.7 and 100, then at 200, 300 and 400 with the rate of 10, then at 500
    // and 550 with the rate of 20, which makes eight.
    ASSERT_EQ(times.size(), 8u);
    EXPECT_DOUBLE_EQ(times[2], 100);
    EXPECT_DOUBLE_EQ(times[3], 200);
    EXPECT_DOUBLE_EQ(times[5], 400);
    EXPECT_DOUBLE_EQ(times[6], 500);
    EXPECT_DOUBLE_EQ(times[7], 550);
    // A rate of 0 would have no finite period, so it is raised to the minimum of 0.01.
    s.setFrameRate(0);
    EXPECT_EQ(s.frameRate(), 0.01);
}

// Each callback is guarded separately, so the next one of its kind still runs after a throw. The
// message names the kind of callback and adds what() for a std::exception; the thrown 42 has none
// and is reported as unknown. Three frames fit into 100 ms, so the listener and the hook fail
// three times, and the hook is not dropped for failing.
TEST_F(SchedulerTest, ThrowingCallbacksAreLoggedAndTheLoopGoesOn) {
    auto d = std::make_shared<Watched>();
    d->addEventListener(Event::ENTER_FRAME, [](Event&) { throw std::runtime_error("listener"); });
    auto e = watched("e");
    s.watchFrameEvents(d.get());
    s.watchFrameEvents(e.get());
    hook(FramePhase::Timeline, [] { throw std::runtime_error("hook"); });
    hook(FramePhase::Timeline, note("hook after"));
    s.setTimeout(10, [] { throw 42; });
    s.setTimeout(10, note("timer after"));
    s.post([] { throw std::logic_error("posted"); });
    s.post(note("posted after"));

    s.advance(100);

    EXPECT_EQ(errors, (std::vector<std::string>{"posted task: posted", "timer: unknown exception",
                                                "enterFrame: listener", "frame hook: hook",
                                                "enterFrame: listener", "frame hook: hook",
                                                "enterFrame: listener", "frame hook: hook"}));
    EXPECT_EQ(log, (std::vector<std::string>{"posted after@0", "timer after@10", "enter e@33", "hook after@33",
                                             "exit e@33", "enter e@66", "hook after@66", "exit e@66",
                                             "enter e@100", "hook after@100", "exit e@100"}));
}

TEST_F(SchedulerTest, PostFromOtherThreadsRunsOnTheMainThread) {
    std::atomic<int> done{0};
    std::vector<std::thread::id> ranOn;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // The tasks write to ranOn without a lock, which works because they all run on the
            // thread that calls runPending(). The workers only queue them.
            for (int i = 0; i < 50; ++i) s.post([&] { ranOn.push_back(std::this_thread::get_id()); });
            ++done;
        });
    for (auto& t : workers) t.join();
    EXPECT_TRUE(ranOn.empty());
    EXPECT_TRUE(s.waitForWork(1000));
    s.runPending();
    ASSERT_EQ(ranOn.size(), 200u);
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(SchedulerTest, WaitForWorkWakesForAPost) {
    EXPECT_FALSE(s.waitForWork(1));  // nothing posted: it times out
    s.setFrameRate(0.01);             // nothing else due for 100 s
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.post([] {});
    });
    // The limit of 60 s is below the 100 s to the next frame, so only the post can make this
    // return true.
    EXPECT_TRUE(s.waitForWork(60'000));
    poster.join();
}

// Both b and c come after a in the watch order, so they are still due when a's listener unwatches
// one and destroys the other. The broadcast must look again before each dispatch. 34 ms is just
// enough for the first frame at 33.3.
TEST_F(SchedulerTest, BroadcastSkipsObjectsUnwatchedOrDestroyedMeanwhile) {
    auto a = std::make_shared<Watched>();
    bool cDestroyed = false;
    auto b = listened("b");
    auto c = listened("c", &cDestroyed);
    a->addEventListener(Event::ENTER_FRAME, [&](Event&) {
        s.unwatchFrameEvents(b.get());
        c.reset();
    });
    s.watchFrameEvents(a.get());
    s.watchFrameEvents(b.get());
    s.watchFrameEvents(c.get());
    s.advance(34);
    EXPECT_TRUE(cDestroyed);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(s.isWatchingFrameEvents(b.get()));
}

// The listener drops the last outside reference to its own object, so the broadcast has to hold
// one of its own during the dispatch. That destroyed is true afterwards also shows that the
// listener ran.
TEST_F(SchedulerTest, ObjectDroppedByItsOwnListenerLivesUntilItsDispatchEnds) {
    bool destroyed = false, destroyedInsideListener = false;
    auto a = std::make_shared<Watched>(&destroyed);
    a->addEventListener(Event::ENTER_FRAME, [&](Event&) {
        a.reset();
        destroyedInsideListener = destroyed;
    });
    s.watchFrameEvents(a.get());
    s.advance(34);
    EXPECT_FALSE(destroyedInsideListener);
    EXPECT_TRUE(destroyed);
}

TEST_F(SchedulerTest, HooksRemovedDuringAFrameDoNotRun) {
    HookId later = 0;
    // later is captured by reference because the second hook gets its id after this one is added.
    // Timeline comes before Tweens, so the removal happens in the frame in which the hook was due.
    hook(FramePhase::Timeline, [&] { s.removeFrameHook(later); });
    later = hook(FramePhase::Tweens, note("later"));
    s.advance(34);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(s.removeFrameHook(later));
}

// The weights tell the sources apart. The post runs during advance(5) and adds 100, the timer at
// 10 is dropped by reset, and the single frame within the next 34 ms adds 1.
TEST_F(SchedulerTest, ResetDropsPendingWorkButKeepsHooks) {
    int runs = 0;
    auto d = watched("d");
    hook(FramePhase::Render, [&] { ++runs; });
    s.setTimeout(10, [&] { runs += 100; });
    s.post([&] { runs += 100; });
    s.setFrameRate(60);
    s.advance(5);

    s.reset();
    EXPECT_EQ(s.now(), 0);
    EXPECT_EQ(s.frameRate(), 30);
    EXPECT_FALSE(s.isWatchingFrameEvents(d.get()));
    s.advance(34);
    EXPECT_EQ(runs, 100 + 1);  // the post ran before reset; after it only the hook
    EXPECT_TRUE(log.empty());
}

TEST_F(SchedulerTest, IdleFramesAreSkippedAndMissedOnesNotReplayed) {
    bool busy = false;
    int frames = 0;
    // Added directly because hook() takes no predicate. The third argument reports whether the
    // hook has work, and a frame is idle when no hook has any and no object is watched.
    hooks.push_back(s.addFrameHook(FramePhase::Render, [&] { ++frames; }, [&] { return busy; }));
    s.setSkipIdleFrames(true);
    s.advance(1000);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(s.nextDueIn(), std::numeric_limits<double>::infinity());

    s.setTimeout(500, [&] { busy = true; });
    EXPECT_DOUBLE_EQ(s.nextDueIn(), 500);
    s.advance(600);
    // One frame when the work appears at 1500, then one a period: 1533, 1566, 1600.
    EXPECT_EQ(frames, 4);
    // The last frame ran exactly at 1600, where the clock now stands, so a full period remains.
    EXPECT_NEAR(s.nextDueIn(), 1000.0 / 30, 1e-6);

    busy = false;
    s.advance(1000);
    EXPECT_EQ(frames, 4);
    auto d = watched("d");  // a frame event listener is work too: a frame at once, then one a period
    s.advance(34);
    EXPECT_EQ(log, (std::vector<std::string>{"enter d@2600", "exit d@2600", "enter d@2633", "exit d@2633"}));
    // busy is still false, but the Render hook runs in both frames, because a frame that takes
    // place runs its hooks whatever their predicates say.
    EXPECT_EQ(frames, 6);

    s.setSkipIdleFrames(false);  // as before: every frame runs
    d.reset();
    s.advance(100);
    // The clock goes from 2634 to 2734 and passes frames at 2666.7, 2700 and 2733.3, which adds
    // three.
    EXPECT_EQ(frames, 9);
}

TEST_F(SchedulerTest, PostingWakesTheHostAndLeavesNothingToWaitFor) {
    std::atomic<int> wakes = 0;
    s.setWakeHandler([&] { ++wakes; });
    std::thread worker([this] { s.post([] {}); });
    worker.join();
    // Checked before runPending(), so the wake-up comes from the post itself and not from the
    // loop. The counter is atomic because the post is made on another thread.
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(s.nextDueIn(), 0);
    s.runPending();
    s.setWakeHandler(nullptr);
    s.post([] {});
    // With the handler removed, a post still queues its task but calls nobody.
    EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace rt
