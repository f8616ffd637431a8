/*
 * Drives timers, posted tasks and frames from a virtual clock. advance finds the earliest due
 * time, moves now_ there and lets runInstant run what is due, again and again until the span is
 * used up. inInstant_ marks that callbacks are running: it makes nested advance and runPending
 * calls return at once and makes arm put timers that are already due into held_, which the next
 * instant releases. Only the posted tasks and the wake handler are guarded by postMutex_; the rest
 * belongs to the main thread.
 */
#include "runtime/time/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {

namespace {

void logToStderr(const std::string& message) { std::cerr << "rt: " << message << '\n'; }

double sanitizedDelay(double ms) { return ms > 0 ? ms : 0; }  // NaN fails the comparison

}  // namespace

Scheduler& Scheduler::instance() {
    static Scheduler* scheduler = new Scheduler;  // never destroyed: see the header
    return *scheduler;
}

Scheduler::Scheduler() : errorLog_(logToStderr) {}

// The id and token counters keep counting, so a timer id from before the reset cannot clear a
// newer timer. The idle-frame setting and the wake handler also stay.
void Scheduler::reset() {
    now_ = 0;
    inInstant_ = false;
    timers_.clear();
    queue_.clear();
    held_.clear();
    {
        std::lock_guard lock(postMutex_);
        posted_.clear();
    }
    fps_ = 30;
    frameOrigin_ = 0;
    frameIndex_ = 1;
    watchOrder_.clear();
    watchTokens_.clear();
    errorLog_ = logToStderr;
}

// --- the loop

void Scheduler::advance(double ms) {
    if (inInstant_) return;
    const double target = now_ + sanitizedDelay(ms);
    // Runs what is already due at the current time, including work held over from the last call,
    // before the clock moves.
    runInstant(true);
    for (;;) {
        double next = nextDue();
        if (next > target + kSameInstant) {
            // Work held over from the last instant runs at the end of the span, if there is one left.
            if (now_ >= target || (held_.empty() && !hasPosted())) break;
            next = target;
        }
        // `next` can lie in the past, for instance when a frame passed over as idle gains work
        // later; the clock must not go back.
        now_ = std::max(next, now_);
        runInstant(true);
    }
    now_ = std::max(now_, target);
}

void Scheduler::runPending() {
    if (!inInstant_) runInstant(false);
}

bool Scheduler::waitForWork(double maxMs) {
    // With nothing due nextDue() is infinity, and the clamp turns that into maxMs. Held timers
    // make the wait 0.
    double wait = std::clamp(held_.empty() ? nextDue() - now_ : 0.0, 0.0, sanitizedDelay(maxMs));
    std::unique_lock lock(postMutex_);
    postCv_.wait_for(lock, std::chrono::duration<double, std::milli>(wait), [&] { return !posted_.empty(); });
    return !posted_.empty();
}

double Scheduler::nextDueIn() {
    if (!held_.empty() || hasPosted()) return 0;
    return std::max(nextDue() - now_, 0.0);
}

double Scheduler::nextDue() const {
    double timer = queue_.empty() ? std::numeric_limits<double>::infinity() : queue_.begin()->first;
    // An idle frame is no reason to wake, so only timers count here.
    if (skipIdleFrames_ && !frameHasWork()) return timer;
    return std::min(timer, frameDue());
}

// Held timers go back to the queue before inInstant_ is set. From then on a timer armed for this
// instant goes to held_, so the timer loop ends even if each callback makes another 0-delay timer.
void Scheduler::runInstant(bool withFrame) {
    releaseHeld();
    inInstant_ = true;
    runPosted();
    while (!queue_.empty() && queue_.begin()->first <= now_) runTimer(queue_.begin()->second);
    if (withFrame && frameDue() <= now_) {
        if (!skipIdleFrames_ || frameHasWork()) runFrame();
        // Also needed when the frame did not run: its due time would otherwise stay in the past.
        if (skipIdleFrames_) skipMissedFrames();
    }
    inInstant_ = false;
}

void Scheduler::runGuarded(std::string_view what, const Task& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        errorLog_(std::string(what) + ": " + e.what());
    } catch (...) {
        errorLog_(std::string(what) + ": unknown exception");
    }
}

void Scheduler::setErrorLog(ErrorLog log) { errorLog_ = log ? std::move(log) : ErrorLog(logToStderr); }

// --- posted tasks

void Scheduler::post(Task task) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(task));
        // Called with postMutex_ held, so the handler must not call post, setWakeHandler or
        // anything else that locks it.
        if (wake_) wake_();
    }
    postCv_.notify_one();
}

void Scheduler::setWakeHandler(Task wake) {
    std::lock_guard lock(postMutex_);
    wake_ = std::move(wake);
}

bool Scheduler::hasPosted() {
    std::lock_guard lock(postMutex_);
    return !posted_.empty();
}

void Scheduler::runPosted() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(postMutex_);
        // Taking the whole batch lets tasks run without the lock. What they post lands in the
        // emptied vector and waits for the next instant.
        batch.swap(posted_);
    }
    for (const Task& task : batch) runGuarded("posted task", task);
}

// --- timers

TimerId Scheduler::setTimeout(double ms, Task task) { return addTimer(sanitizedDelay(ms), 0, std::move(task)); }

TimerId Scheduler::setInterval(double ms, Task task) {
    // The minimum also keeps the period above 0, which marks a timeout: setInterval(0) fires every
    // 1 ms.
    double period = std::max(sanitizedDelay(ms), kMinInterval);
    return addTimer(period, period, std::move(task));
}

TimerId Scheduler::addTimer(double delay, double period, Task task) {
    TimerId id = nextTimerId_++;
    TimerEntry& entry = timers_[id];
    entry.origin = now_;
    entry.period = period;
    entry.due = now_ + delay;
    entry.task = std::make_shared<Task>(std::move(task));
    arm(id, entry);
    return id;
}

// A pending timer sits in either queue_ or held_, and `held` says which. The queue is keyed by
// `due`, so `due` may change only while the timer is out of it; clearTimer could not find the
// entry otherwise.
void Scheduler::arm(TimerId id, TimerEntry& entry) {
    // Due at the instant now running: it waits for the next one (see the header).
    entry.held = inInstant_ && entry.due <= now_;
    if (entry.held)
        held_.push_back(id);
    else
        queue_.emplace(entry.due, id);
}

void Scheduler::releaseHeld() {
    for (TimerId id : held_) {
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;
        it->second.held = false;
        queue_.emplace(it->second.due, id);
    }
    held_.clear();
}

bool Scheduler::clearTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    if (it->second.held)
        std::erase(held_, id);
    else
        queue_.erase({it->second.due, id});
    timers_.erase(it);
    return true;
}

// `id` must be the first entry of the queue, since that is the one erased.
void Scheduler::runTimer(TimerId id) {
    queue_.erase(queue_.begin());
    auto it = timers_.find(id);
    std::shared_ptr<Task> task = it->second.task;  // outlives a clearTimer from inside the task
    if (it->second.period == 0) {
        timers_.erase(it);
    } else {
        // Re-armed before it runs, so the callback can clear or keep it like any other timer.
        TimerEntry& entry = it->second;
        ++entry.fired;
        // Counted from the origin so that rounding does not add up: made at 100 with period 40, it
        // is due at 140, then at 100 + 2 * 40 = 180.
        entry.due = entry.origin + static_cast<double>(entry.fired + 1) * entry.period;
        arm(id, entry);
    }
    runGuarded("timer", *task);
}

// --- frames

void Scheduler::setFrameRate(double fps) {
    // std::clamp would let NaN through, and every due time computed from it would be NaN.
    if (std::isnan(fps)) return;
    fps_ = std::clamp(fps, 0.01, 1000.0);
    frameOrigin_ = now_;
    frameIndex_ = 1;
}

void Scheduler::setSkipIdleFrames(bool on) {
    skipIdleFrames_ = on;
    if (on) skipMissedFrames();
}

// A hook without `busy` counts as work, so a single one keeps every frame running.
bool Scheduler::frameHasWork() const {
    return !watchOrder_.empty() || std::any_of(hooks_.begin(), hooks_.end(), [](const Hook& h) {
               return !h.busy || h.busy();
           });
}

// Moves frameIndex_ to the first frame after now_, staying on the grid that starts at
// frameOrigin_. At 30 fps from 0, now_ = 250 gives 7.5 periods, so index 8, due at about 266.7.
void Scheduler::skipMissedFrames() {
    if (frameDue() > now_) return;
    const double period = 1000.0 / fps_;
    frameIndex_ = static_cast<uint64_t>(std::floor((now_ - frameOrigin_) / period)) + 1;
    // Rounding in the division can give an index whose frame is due exactly now; one more step
    // puts it in the future.
    if (frameDue() <= now_) ++frameIndex_;
}

double Scheduler::frameDue() const {
    // Multiply before dividing: whole periods land exactly (30 frames at 30 fps is 1000 ms).
    return frameOrigin_ + static_cast<double>(frameIndex_) * 1000.0 / fps_;
}

void Scheduler::runFrame() {
    ++frameIndex_;  // first, so a hook that changes the rate counts from this frame
    broadcast(Event::ENTER_FRAME);
    runHooks(FramePhase::Timeline);
    runHooks(FramePhase::Tweens);
    broadcast(Event::EXIT_FRAME);
    runHooks(FramePhase::Render);
}

// Walks a copy, since handlers may watch or unwatch objects. The token tells a watch from a later
// one on the same address, so an object that unwatched and watched again, or a new one in its
// place, waits for the next broadcast.
void Scheduler::broadcast(const char* type) {
    const auto snapshot = watchOrder_;
    for (const auto& [d, token] : snapshot) {
        auto it = watchTokens_.find(d);
        if (it == watchTokens_.end() || it->second != token) continue;  // unwatched meanwhile
        std::shared_ptr<EventDispatcher> keepAlive = d->sharedDispatcher();
        runGuarded(type, [&] {
            Event event(type);
            d->dispatchEvent(event);
        });
    }
}

HookId Scheduler::addFrameHook(FramePhase phase, Task hook, std::function<bool()> busy) {
    HookId id = nextHookId_++;
    hooks_.push_back({id, phase, std::make_shared<Task>(std::move(hook)), std::move(busy)});
    return id;
}

bool Scheduler::removeFrameHook(HookId id) {
    return std::erase_if(hooks_, [&](const Hook& h) { return h.id == id; }) > 0;
}

// The copied hooks share their functions, so a hook can remove itself while it runs. One removed
// by an earlier hook is skipped, and one added to this phase waits for the next frame.
void Scheduler::runHooks(FramePhase phase) {
    std::vector<Hook> snapshot;
    std::copy_if(hooks_.begin(), hooks_.end(), std::back_inserter(snapshot),
                 [&](const Hook& h) { return h.phase == phase; });
    for (const Hook& hook : snapshot) {
        bool present = std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& h) { return h.id == hook.id; });
        if (present) runGuarded("frame hook", *hook.fn);
    }
}

// --- watched objects

void Scheduler::watchFrameEvents(EventDispatcher* d) {
    // A repeated watch keeps the object's place in the order; unwatching and watching again moves
    // it to the end.
    if (!d || watchTokens_.contains(d)) return;
    uint64_t token = nextWatchToken_++;
    watchTokens_.emplace(d, token);
    watchOrder_.emplace_back(d, token);
}

void Scheduler::unwatchFrameEvents(EventDispatcher* d) {
    if (watchTokens_.erase(d) == 0) return;
    std::erase_if(watchOrder_, [&](const auto& entry) { return entry.first == d; });
}

}  // namespace rt
