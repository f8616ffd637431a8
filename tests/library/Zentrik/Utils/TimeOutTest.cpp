/*
 * Checks a one-shot delayed call that can be restarted with ping() and dropped with kill(), all on
 * the shared scheduler clock. The tests advance that clock by hand and compare the times at which
 * calls ran, so nothing here waits in real time. A handle may be discarded without losing its
 * call, and a kept one can be armed again after the call has run, been killed or thrown.
 */
#include "library/Zentrik/Utils/TimeOut.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "library/Ostreva/Utils/TimeOut.h"
#include "runtime/time/Scheduler.h"

namespace {

using zentrik::TimeOut;

class TimeOutTest : public ::testing::Test {
protected:
    void SetUp() override { clock().reset(); }
    void TearDown() override { clock().reset(); }
    static rt::Scheduler& clock() { return rt::Scheduler::instance(); }

    // A call that notes the time it ran at.
    TimeOut::Call note() {
        // The call holds this, so the clock reset in TearDown also keeps a leftover call from
        // reaching a finished fixture.
        return [this] { calls.push_back(clock().now()); };
    }

    std::vector<double> calls;
};

TEST_F(TimeOutTest, BothFamiliesShareTheOneClass) {
    static_assert(std::is_same_v<ostreva::TimeOut, zentrik::TimeOut>);
}

TEST_F(TimeOutTest, ZeroDelayNeverCallsInsideTheConstructorOrTheCurrentEvent) {
    TimeOut immediate(0, note());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(immediate.pending());

    // Made inside a timer event: it waits until that event has returned.
    bool innerRan = false;
    bool innerRanDuringEvent = true;
    clock().setTimeout(3, [&] {
        // The handle is discarded at once. The call must run neither here nor before the
        // surrounding timer event returns.
        TimeOut(0, [&] { innerRan = true; });
        innerRanDuringEvent = innerRan;
    });
    // Even an advance of 0 runs a call that is due, which is how the zero delay gets its turn.
    clock().advance(0);
    EXPECT_EQ(calls, std::vector<double>{0});
    clock().advance(3);
    EXPECT_FALSE(innerRanDuringEvent);
    clock().runPending();
    EXPECT_TRUE(innerRan);
}

TEST_F(TimeOutTest, CallsOnceAfterTheDelayEvenWithoutAKeptHandle) {
    TimeOut(50, note());
    // The minus sign tells this call apart from the other one in the same list: -0.5 means that it
    // ran at 0.5.
    TimeOut(0.5, [this] { calls.push_back(-clock().now()); });
    clock().advance(49.9);
    EXPECT_EQ(calls, std::vector<double>{-0.5});
    // The clock jumps from 49.9 to 249.9, yet the call notes 50: during a call the clock shows the
    // time it was due.
    clock().advance(200);
    EXPECT_EQ(calls, (std::vector<double>{-0.5, 50}));
}

TEST_F(TimeOutTest, PingRestartsTheFullDelayInEveryState) {
    TimeOut t(100, note());
    clock().advance(30);
    t.ping();
    clock().advance(40);
    t.ping();  // pending twice: still one call, one delay after the last ping
    // Pings at 30 and 70 leave one call due at 70 + 100 = 170. This step reaches 169, just short
    // of it.
    clock().advance(99);
    EXPECT_TRUE(calls.empty());
    clock().advance(1);
    EXPECT_EQ(calls, std::vector<double>{170});
    EXPECT_FALSE(t.pending());

    t.ping();  // after the call: once more
    clock().advance(500);
    EXPECT_EQ(calls, (std::vector<double>{170, 270}));
}

TEST_F(TimeOutTest, KillDropsThePendingCallAndPingRearms) {
    TimeOut t(100, note());
    clock().advance(50);
    t.kill();
    EXPECT_FALSE(t.pending());
    clock().advance(200);
    EXPECT_TRUE(calls.empty());
    // The time is 50 + 200 = 250, so the new call is due at 350, a full delay after the ping.
    t.ping();
    clock().advance(100);
    EXPECT_EQ(calls, std::vector<double>{350});

    t.kill();  // after the call, and twice: nothing changes
    t.kill();
    clock().advance(500);
    EXPECT_EQ(calls, std::vector<double>{350});
}

TEST_F(TimeOutTest, PingFromInsideTheCallLeavesItPending) {
    // Declared empty first so that the call can refer to the handle it is about to be assigned to.
    TimeOut t;
    bool pendingOnReturn = false;
    t = TimeOut(100, [&] {
        calls.push_back(clock().now());
        if (calls.size() < 3) t.ping();
    });
    // Looks between the first call at 100 and the second at 200, when the ping made inside the
    // first must still be pending. The third call does not ping, so the chain ends at 300.
    clock().setTimeout(100.5, [&] { pendingOnReturn = t.pending(); });
    clock().advance(1000);
    EXPECT_EQ(calls, (std::vector<double>{100, 200, 300}));
    EXPECT_TRUE(pendingOnReturn);
    EXPECT_FALSE(t.pending());
}

TEST_F(TimeOutTest, ArgumentsArePassedInOrderAndAnEmptyListMeansNone) {
    std::vector<std::string> seen;
    TimeOut(
        10, [&](const rt::ValueArray& args) {
            for (const rt::Value& a : args) seen.push_back(a.toString());
            return rt::Value();
        },
        rt::ValueArray{1, "two", rt::Value(nullptr)});
    // Starts at a value the call cannot produce by accident, so a final 0 proves that it ran and
    // got no arguments.
    size_t emptyCount = 99;
    TimeOut(
        10, [&](const rt::ValueArray& args) {
            emptyCount = args.size();
            return rt::Value();
        },
        rt::ValueArray{});
    clock().advance(10);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "two", "null"}));
    EXPECT_EQ(emptyCount, 0u);
}

TEST_F(TimeOutTest, ThrowingCallIsLoggedAndSpentAndCanBePingedAgain) {
    std::vector<std::string> errors;
    // An exception in a call is caught by the scheduler and ends up in this log instead of leaving
    // advance().
    clock().setErrorLog([&](const std::string& e) { errors.push_back(e); });
    int runs = 0;
    TimeOut t(10, [&] {
        ++runs;
        throw std::runtime_error("broken handler");
    });
    clock().advance(10);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken handler"), std::string::npos);
    EXPECT_FALSE(t.pending());
    // The failed run used up its call but not the handle: a ping schedules the same function
    // again.
    t.ping();
    clock().advance(10);
    EXPECT_EQ(runs, 2);
}

TEST_F(TimeOutTest, EmptyHandleDoesNothing) {
    // Built without a delay or a call, so ping() has nothing to schedule and kill() nothing to
    // drop.
    TimeOut t;
    t.ping();
    t.kill();
    EXPECT_FALSE(t.pending());
}

}  // namespace
