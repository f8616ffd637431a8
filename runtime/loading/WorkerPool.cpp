/*
 * Runs queued jobs on a fixed set of threads. submit() queues a job and wakes one thread, which
 * takes it under the mutex and runs it unlocked. shutdown() sets stopping_, empties the queue and
 * joins the threads, after which submit() refuses.
 */
#include "runtime/loading/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "runtime/process/ProcessState.h"

namespace rt {

namespace {

// The process's pool, the first part of the process state to end: its jobs may still use the others.
struct ProcessPool {
    // Two to four threads: 16 cores give 4, and an unknown count, reported as 0, gives 2.
    WorkerPool pool{std::clamp(std::thread::hardware_concurrency(), 2u, 4u)};
};

}  // namespace

WorkerPool& WorkerPool::instance() {
    return ProcessState::instance().get<ProcessPool>(ProcessState::Role::Workers).pool;
}

bool WorkerPool::processPoolStopping() {
    // find() is used instead of instance(), and no pool at all counts as stopping.
    const ProcessPool* process = ProcessState::instance().find<ProcessPool>();
    return !process || process->pool.stopping();
}

WorkerPool::WorkerPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::shutdown() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapped out so that the dropped jobs are destroyed after the lock is released; their
        // destructors may then call back into the pool without deadlock.
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

bool WorkerPool::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void WorkerPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so a stopping pool starts no further job.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job reports its own failures; an escaped exception must not end the thread.
        try {
            job();
        } catch (const std::exception& e) {
            std::cerr << "rt: worker job: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "rt: worker job: unknown exception\n";
        }
    }
}

}  // namespace rt
