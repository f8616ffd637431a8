#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {

// A small fixed set of threads for blocking jobs (file reads, downloads, decoding). Jobs run in
// submission order as threads come free; they report back with Scheduler::post.
class WorkerPool {
public:
    using Job = std::function<void()>;

    // The process's pool; it shuts down when the process exits.
    static WorkerPool& instance();
    // Whether the process's pool is shutting down (or gone): for its own jobs, which must not make
    // a new one by asking for instance() while the process ends.
    static bool processPoolStopping();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (and the job is dropped) once the pool is shutting down.
    bool submit(Job job);
    // Drops the queued jobs and waits for the running ones. Long jobs watch stopping() to end early.
    void shutdown();
    bool stopping() const;
    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace rt
