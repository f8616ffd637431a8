#include "runtime/time/Timer.h"

#include <cmath>

#include "runtime/values/Errors.h"
#include "runtime/time/TimerEvent.h"

namespace rt {

namespace {

double checkedDelay(double ms) {
    if (!std::isfinite(ms) || ms < 0) throw RangeError("Timer delay must be a finite number of ms, at least 0");
    return ms;
}

int checkedRepeatCount(int count) {
    if (count < 0) throw RangeError("Timer repeat count must be at least 0");
    return count;
}

}  // namespace

Timer::Timer(double delayMs, int repeatCount)
    : delay_(checkedDelay(delayMs)), repeatCount_(checkedRepeatCount(repeatCount)) {}

Timer::~Timer() { stop(); }

void Timer::start() {
    // `this` is safe in the callback: the destructor clears the scheduler timer.
    if (!running()) tick_ = Scheduler::instance().setInterval(delay_, [this] { tick(); });
}

void Timer::stop() {
    if (!running()) return;
    Scheduler::instance().clearTimer(tick_);
    tick_ = 0;
}

void Timer::reset() {
    stop();
    count_ = 0;
}

void Timer::setDelay(double ms) {
    delay_ = checkedDelay(ms);
    if (!running()) return;
    stop();
    start();
}

void Timer::setRepeatCount(int count) {
    repeatCount_ = checkedRepeatCount(count);
    if (reachedEnd()) stop();
}

void Timer::tick() {
    auto keepAlive = sharedDispatcher();  // a listener may drop the last reference
    ++count_;
    bool last = reachedEnd();
    if (last) stop();
    Scheduler& scheduler = Scheduler::instance();
    scheduler.runGuarded("timer listener", [&] { dispatchEvent(TimerEvent(TimerEvent::TIMER)); });
    // A listener that reset or restarted the timer has taken over its run.
    if (last && !running() && reachedEnd())
        scheduler.runGuarded("timerComplete listener",
                             [&] { dispatchEvent(TimerEvent(TimerEvent::TIMER_COMPLETE)); });
}

}  // namespace rt
