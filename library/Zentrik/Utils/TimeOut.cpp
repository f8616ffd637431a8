#include "library/Zentrik/Utils/TimeOut.h"

#include <utility>

namespace zentrik {

TimeOut::TimeOut(double delayMs, Call call) : state_(std::make_shared<State>(State{delayMs, std::move(call)})) {
    arm(state_);
}

TimeOut::TimeOut(double delayMs, rt::ValueFunction fn, rt::ValueArray param)
    : TimeOut(delayMs, [fn = std::move(fn), param = std::move(param)] { fn(param); }) {}

void TimeOut::ping() {
    if (!state_) return;
    kill();
    arm(state_);
}

void TimeOut::kill() {
    if (!state_ || !state_->timer) return;
    rt::Scheduler::instance().clearTimer(state_->timer);
    state_->timer = 0;
}

bool TimeOut::pending() const { return state_ && state_->timer; }

// The scheduler's task holds the state, so the call outlives every handle.
void TimeOut::arm(const std::shared_ptr<State>& state) {
    state->timer = rt::Scheduler::instance().setTimeout(state->delayMs, [state] {
        state->timer = 0;  // spent before the call, so a ping from inside it re-arms
        state->call();
    });
}

}  // namespace zentrik
