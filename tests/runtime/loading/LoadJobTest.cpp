/*
 * Checks how an exception thrown in a background job reaches the job's owner. A job starts with
 * its work and a failure callback, and the main loop must then be pumped for that callback to
 * arrive. The returned handle has to be held meanwhile: resetting it silences the callback, though
 * the work still runs.
 */
#include "runtime/loading/LoadJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/runtime/loading/LoadTestSupport.h"

namespace rt {
namespace {

using test::pumpUntil;

// Whatever a job throws, its owner hears of it on the main thread: a load always ends.
TEST(LoadJob, WhatAJobThrowsReachesItsFailureOnTheMainThread) {
    struct Case {
        const char* name;
        void (*raise)();
        const char* reason;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory"},
        {"runtime_error", [] { throw std::runtime_error("decoder broke"); }, "decoder broke"},
        {"other", [] { throw 42; }, "unknown failure"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> reason;
        auto job = LoadJob::start([raise = c.raise](const LoadJob::Channel&) { raise(); },
                                  [&](const std::string& why) { reason = why; });
        ASSERT_TRUE(pumpUntil([&] { return reason.has_value(); })) << c.name;
        EXPECT_EQ(c.reason, *reason) << c.name;
    }
}

TEST(LoadJob, AFailureAfterTheOwnerLetGoIsDropped) {
    bool heard = false;
    std::atomic<bool> ran{false};
    auto job = LoadJob::start(
        [&](const LoadJob::Channel&) {
            // Set before the throw, so the test can tell that the work was reached. It is atomic
            // because a worker writes it while the main thread reads it.
            ran = true;
            throw std::runtime_error("late");
        },
        [&](const std::string&) { heard = true; });
    job.reset();
    ASSERT_TRUE(pumpUntil([&] { return ran.load(); }));
    test::pumpFor(30);
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace rt
