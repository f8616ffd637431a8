/*
 * Drives Timer through the shared Scheduler, whose clock the tests advance by hand, so each tick
 * can be checked against an exact time. One group attaches listeners that log event type, time and
 * count, then compares the whole log after starts, stops, resets and setting changes. Another
 * group counts ticks while the timer loses its owner, to pin down who keeps it alive. The fixture
 * resets the scheduler around each test because all of them use the same instance.
 */
#include "runtime/time/Timer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/values/Errors.h"
#include "runtime/time/Scheduler.h"
#include "runtime/time/TimerEvent.h"

namespace rt {
namespace {

class TimerTest : public ::testing::Test {
protected:
    // Without this, time left on the clock by an earlier test would shift the expected times in
    // the logs.
    void SetUp() override { s.reset(); }
    void TearDown() override { s.reset(); }

    // A timer whose events are written to `log` as "type@time,count".
    std::shared_ptr<Timer> logged(double delay, int repeat) {
        auto t = std::make_shared<Timer>(delay, repeat);
        // The listener holds a raw pointer because a captured shared_ptr would sit inside the
        // timer it owns and keep it alive for good. These listeners run before any that a test
        // adds later, so a tick is logged with its count before another listener can reset it.
        for (const char* type : {TimerEvent::TIMER, TimerEvent::TIMER_COMPLETE})
            t->on<TimerEvent>(type, [this, raw = t.get()](TimerEvent& e) {
                log.push_back(e.type() + "@" + std::to_string(static_cast<int>(s.now())) + "," +
                              std::to_string(raw->currentCount()));
            });
        return t;
    }

    Scheduler& s = Scheduler::instance();
    std::vector<std::string> log;
};

TEST_F(TimerTest, RepeatCountEndsWithTimerComplete) {
    auto t = logged(100, 3);
    EXPECT_FALSE(t->running());
    t->start();
    EXPECT_TRUE(t->running());
    // Running far past 300 also shows that no fourth tick follows.
    s.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"timer@100,1", "timer@200,2", "timer@300,3", "timerComplete@300,3"}));
    EXPECT_FALSE(t->running());
    EXPECT_EQ(t->currentCount(), 3);
}

TEST_F(TimerTest, StopKeepsTheCountAndStartGoesOnFromNow) {
    auto t = logged(100, 0);
    t->start();
    s.advance(250);
    t->stop();
    // The ticks came at 100 and 200. The half period gone by at 250 is dropped, so the restart at
    // 1250 ticks at 1350, not 1300.
    s.advance(1000);
    EXPECT_EQ(t->currentCount(), 2);
    t->start();
    t->start();  // already running: no second schedule
    s.advance(150);
    EXPECT_EQ(log, (std::vector<std::string>{"timer@100,1", "timer@200,2", "timer@1350,3"}));
}

TEST_F(TimerTest, ResetStopsAndCountsAgainFromZero) {
    auto t = logged(100, 2);
    t->start();
    s.advance(200);
    t->reset();
    EXPECT_FALSE(t->running());
    EXPECT_EQ(t->currentCount(), 0);
    t->start();
    s.advance(200);
    EXPECT_EQ(log, (std::vector<std::string>{"timer@100,1", "timer@200,2", "timerComplete@200,2", "timer@300,1",
                                             "timer@400,2", "timerComplete@400,2"}));
}

TEST_F(TimerTest, ListenerThatResetsOrRestartsOnTheLastTickTakesOverTheRun) {
    struct Case {
        void (Timer::*action)();
        std::vector<std::string> log;
    };
    // A reset on the second tick suppresses completion. A start there keeps the count at 2, so one
    // more tick brings it to 3, which is past the limit, and the run completes at 300.
    const std::vector<Case> cases{
        {&Timer::reset, {"timer@100,1", "timer@200,2"}},
        {&Timer::start, {"timer@100,1", "timer@200,2", "timer@300,3", "timerComplete@300,3"}},
    };
    for (const Case& c : cases) {
        // Rewinds the clock so that both cases can expect their first tick at 100.
        s.reset();
        log.clear();
        auto t = logged(100, 2);
        t->addEventListener(TimerEvent::TIMER, [&, raw = t.get()](Event&) {
            if (raw->currentCount() == 2) (raw->*c.action)();
        });
        t->start();
        s.advance(1000);
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(t->running());
    }
}

TEST_F(TimerTest, DelayAndRepeatCountChangesWhileRunning) {
    auto t = logged(100, 0);
    t->start();
    s.advance(150);
    t->setDelay(30);  // the new period starts now
    s.advance(65);
    EXPECT_EQ(log, (std::vector<std::string>{"timer@100,1", "timer@180,2", "timer@210,3"}));
    t->setRepeatCount(2);  // already past it: stops without completing
    EXPECT_FALSE(t->running());
    EXPECT_EQ(t->delay(), 30);
    EXPECT_EQ(t->repeatCount(), 2);
}

TEST_F(TimerTest, BadArgumentsThrow) {
    EXPECT_THROW(Timer(-1), RangeError);
    EXPECT_THROW(Timer(std::numeric_limits<double>::infinity()), RangeError);
    EXPECT_THROW(Timer(10, -1), RangeError);
    Timer t(10);
    EXPECT_THROW(t.setDelay(std::numeric_limits<double>::quiet_NaN()), RangeError);
    // A rejected delay must leave the old one in place.
    EXPECT_EQ(t.delay(), 10);
}

TEST_F(TimerTest, RunningTimerDoesNotKeepItselfAlive) {
    int ticks = 0;
    auto t = std::make_shared<Timer>(10);
    t->addEventListener(TimerEvent::TIMER, [&](Event&) { ++ticks; });
    t->start();
    std::weak_ptr<Timer> weak = t;
    // Drops the only owner while the timer is running. The weak pointer expires at once only if
    // the scheduler holds no owning reference.
    t.reset();
    EXPECT_TRUE(weak.expired());
    s.advance(100);
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ListenerDroppingTheLastReferenceEndsTheTimerAfterItsTick) {
    int ticks = 0, completes = 0;
    auto t = std::make_shared<Timer>(10, 1);
    std::weak_ptr<Timer> weak = t;
    // The capture is by reference, so the reset releases the test's own pointer in the middle of
    // the dispatch. With a repeat count of 1 this tick is also the last, and completion must still
    // be delivered before the timer dies.
    t->addEventListener(TimerEvent::TIMER, [&](Event&) {
        ++ticks;
        t.reset();
    });
    t->addEventListener(TimerEvent::TIMER_COMPLETE, [&](Event&) { ++completes; });
    t->start();
    s.advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(completes, 1);  // the tick that was under way finished
    EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, StackTimerStopsWhenItGoesOutOfScope) {
    int ticks = 0;
    {
        // No shared_ptr owns this timer, so it must work without one, and its destructor must end
        // the schedule. It ticks at 10 and 20 before the scope closes.
        Timer t(10);
        t.addEventListener(TimerEvent::TIMER, [&](Event&) { ++ticks; });
        t.start();
        s.advance(25);
    }
    s.advance(100);
    EXPECT_EQ(ticks, 2);
}

}  // namespace
}  // namespace rt
