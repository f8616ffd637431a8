#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rt {

class EventDispatcher;

using TimerId = uint64_t;  // 0 is never a timer
using HookId = uint64_t;   // 0 is never a hook

enum class FramePhase { Timeline, Tweens, Render };

// The main-thread loop and its virtual clock (milliseconds).
//
// The clock moves only in advance(); everything that falls due on the way runs at its own time,
// with now() set to that time. At one instant the loop runs, in this order:
//   1. tasks posted (from any thread) before the instant began, in posting order;
//   2. timers due by then, earliest first, equal due times in creation order;
//   3. the frame, when one falls due at that instant:
//      enterFrame to every watched object (in watch order), Timeline hooks, Tweens hooks,
//      exitFrame to every watched object, Render hooks.
// Work created at an instant for that same instant (a 0-delay timer, a post from a callback) waits
// for the next instant, or for the next call of advance() or runPending(): nothing runs inside
// the call that created it, and no callback can keep the loop at one instant forever.
//
// Frames fall due every 1000 / frameRate ms, counted from the last frame-rate change (or reset).
// With idle frames skipped (the real-clock host), a frame that falls due with nothing to do (no
// object watches frame events, no hook is busy) does not run, and frames missed while idle or late
// are not replayed: the next one falls a period after the instant that ran or skipped one.
// Every callback runs guarded: an exception is logged and the loop goes on with the next one.
class Scheduler {
public:
    using Task = std::function<void()>;
    using ErrorLog = std::function<void(const std::string&)>;

    // Intervals shorter than this run at this period.
    static constexpr double kMinInterval = 1;
    // Times closer than this count as one: steps summed in doubles (frame periods) land a hair
    // short of the frame they aim at, and still reach it.
    static constexpr double kSameInstant = 1e-6;

    // The process's loop. It lives until the process ends, so late destructors can still use it.
    static Scheduler& instance();

    // Clock to 0, frame rate 30, default error log; drops timers, posted tasks and watched
    // objects. Frame hooks stay: runtime parts register them once. Not for use inside a callback.
    void reset();

    double now() const { return now_; }
    // Runs everything due up to now() + ms in time order; ends with now() == old now() + ms, or
    // at an event that fell within kSameInstant past that. Does nothing inside a callback.
    void advance(double ms);
    // Runs posted tasks and the timers due now, without moving the clock or running a frame.
    void runPending();
    // For the host: sleeps (in real time) until a task is posted, the next timer or frame is due
    // on the virtual clock, or maxMs passes. True when posted work is waiting.
    bool waitForWork(double maxMs);
    // Milliseconds until something is due: 0 when posted or held-over work waits, infinity when no
    // timer is pending and (with idle frames skipped) no frame has work.
    double nextDueIn();
    // Any thread: called whenever a task is posted, so a host that sleeps elsewhere (in a window
    // system's event wait) wakes for it. Empty: none.
    void setWakeHandler(Task wake);

    // Main thread only. A negative or NaN delay counts as 0.
    TimerId setTimeout(double ms, Task task);
    // Fires at start + k * ms (k = 1, 2, ...), however late a callback ran.
    TimerId setInterval(double ms, Task task);
    // False when no such timer is pending (already run, cleared or never made).
    bool clearTimer(TimerId id);

    // Any thread: the task runs on the main thread at the next instant.
    void post(Task task);

    double frameRate() const { return fps_; }
    // Clamped to [0.01, 1000]; the next frame is one new period after now().
    void setFrameRate(double fps);
    // `busy` says whether the hook has work at the next frame; a hook without it always has.
    HookId addFrameHook(FramePhase phase, Task hook, std::function<bool()> busy = {});
    // Whether a frame now would do anything: an object watches frame events, or a hook is busy.
    bool frameHasWork() const;
    bool skipsIdleFrames() const { return skipIdleFrames_; }
    void setSkipIdleFrames(bool on);
    bool removeFrameHook(HookId id);

    // Objects that receive enterFrame and exitFrame. Raw pointers: a constructor may watch before
    // any shared_ptr exists; the object unwatches itself before it dies. Watching twice is one watch.
    void watchFrameEvents(EventDispatcher* d);
    void unwatchFrameEvents(EventDispatcher* d);
    bool isWatchingFrameEvents(const EventDispatcher* d) const { return watchTokens_.contains(d); }

    void setErrorLog(ErrorLog log);
    // Runs `fn`; an exception is reported to the error log as "<what>: <message>".
    void runGuarded(std::string_view what, const Task& fn);

private:
    struct TimerEntry {
        double origin;
        double period;  // 0 for a timeout
        uint64_t fired = 0;
        double due;
        bool held = false;
        std::shared_ptr<Task> task;
    };
    struct Hook {
        HookId id;
        FramePhase phase;
        std::shared_ptr<Task> fn;
        std::function<bool()> busy;
    };

    Scheduler();
    TimerId addTimer(double delay, double period, Task task);
    void arm(TimerId id, TimerEntry& entry);
    void releaseHeld();
    bool hasPosted();
    double nextDue() const;
    void runInstant(bool withFrame);
    void runPosted();
    void runTimer(TimerId id);
    double frameDue() const;
    void runFrame();
    void skipMissedFrames();
    void broadcast(const char* type);
    void runHooks(FramePhase phase);

    double now_ = 0;
    bool inInstant_ = false;

    std::map<TimerId, TimerEntry> timers_;
    std::set<std::pair<double, TimerId>> queue_;  // (due, id): ids grow, so ties go by creation
    std::vector<TimerId> held_;                     // due at the instant that made them
    TimerId nextTimerId_ = 1;

    std::mutex postMutex_;
    std::condition_variable postCv_;
    std::vector<Task> posted_;

    Task wake_;  // guarded by postMutex_

    double fps_ = 30;
    bool skipIdleFrames_ = false;
    double frameOrigin_ = 0;
    uint64_t frameIndex_ = 1;  // the next frame, counted from frameOrigin_

    std::vector<Hook> hooks_;
    HookId nextHookId_ = 1;

    std::vector<std::pair<EventDispatcher*, uint64_t>> watchOrder_;
    std::unordered_map<const EventDispatcher*, uint64_t> watchTokens_;
    uint64_t nextWatchToken_ = 1;

    ErrorLog errorLog_;
};

}  // namespace rt
