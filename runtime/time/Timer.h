#pragma once

#include "runtime/events/EventDispatcher.h"
#include "runtime/time/Scheduler.h"

namespace rt {

// Ticks every `delay` ms on the Scheduler's clock, dispatching TimerEvent::TIMER, and after
// `repeatCount` ticks (0: no limit) stops and dispatches TimerEvent::TIMER_COMPLETE.
// A running timer does not keep itself alive: when it dies, its ticks stop.
class Timer : public EventDispatcher {
public:
    // A negative or non-finite delay, or a negative repeat count, throws RangeError.
    explicit Timer(double delayMs, int repeatCount = 0);
    ~Timer() override;

    // Starting a running timer does nothing. Counting goes on from currentCount().
    void start();
    void stop();
    // Stops and sets the count back to 0.
    void reset();
    bool running() const { return tick_ != 0; }
    int currentCount() const { return count_; }

    double delay() const { return delay_; }
    // A running timer starts its new period from now.
    void setDelay(double ms);
    int repeatCount() const { return repeatCount_; }
    // A running timer that has already reached the new count stops without completing.
    void setRepeatCount(int count);

private:
    void tick();
    bool reachedEnd() const { return repeatCount_ > 0 && count_ >= repeatCount_; }

    double delay_;
    int repeatCount_;
    int count_ = 0;
    TimerId tick_ = 0;
};

}  // namespace rt
