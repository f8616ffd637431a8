#pragma once

#include <functional>
#include <memory>

#include "runtime/time/Scheduler.h"
#include "runtime/values/Value.h"

namespace zentrik {

// A one-shot delayed call on the Scheduler's clock, armed by the constructor. The call runs as an
// event of its own, never inside the constructor or ping(), even with a delay of 0. Copies of a
// handle share one timer, and a pending call still happens when every handle is gone.
class TimeOut {
public:
    using Call = std::function<void()>;

    // An empty handle: ping() and kill() do nothing.
    TimeOut() = default;
    TimeOut(double delayMs, Call call);
    // Calls `fn` with `param` as its arguments.
    TimeOut(double delayMs, rt::ValueFunction fn, rt::ValueArray param);

    // Drops any pending run and arms the full delay again from now; also after the call or kill().
    void ping();
    // A pending call does not happen; the handle keeps its call for a later ping().
    void kill();
    bool pending() const;

private:
    struct State {
        double delayMs;
        Call call;
        rt::TimerId timer = 0;
    };
    static void arm(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace zentrik
