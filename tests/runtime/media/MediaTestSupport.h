#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "runtime/time/Scheduler.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/SoundMixer.h"

namespace rt::test {

// Runs posted work (worker replies) without moving the clock until `done()` or `seconds` of real
// time pass; false on timeout, so that a lost reply fails the test instead of hanging it.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Scheduler& s = Scheduler::instance();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        s.waitForWork(10);
        s.runPending();
    }
    return true;
}

// A fresh clock and the virtual-clock audio device for every test.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.reset();
        SoundMixer::instance().setBackend(std::make_unique<NullAudioBackend>());
    }
    void TearDown() override {
        SoundMixer::instance().stopAll();
        s.reset();
    }
    // Advances the clock to `t`.
    void advanceTo(double t) { s.advance(t - s.now()); }

    Scheduler& s = Scheduler::instance();
};

}  // namespace rt::test
