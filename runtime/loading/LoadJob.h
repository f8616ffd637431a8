#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace rt {

// The main-thread handle of one piece of work running on the WorkerPool. Its owner (a loader) holds
// it alone: dropping it, or cancel(), ends the link, and whatever the worker posts later is dropped.
class LoadJob {
public:
    // What the worker holds: a cancellation flag and a way to reach the owner, nothing of the owner.
    class Channel {
    public:
        // True once the owner cancelled or dropped the job, or the pool is shutting down.
        bool cancelled() const;
        // Any thread: `fn` runs on the main thread at the next instant, unless the job is gone by then.
        void post(std::function<void()> fn) const;

    private:
        friend class LoadJob;
        std::weak_ptr<LoadJob> job_;
        std::shared_ptr<std::atomic<bool>> cancelled_;
    };
    using Work = std::function<void(const Channel&)>;
    // Main thread: what the work threw instead of reporting (an error, or memory running out).
    using Failed = std::function<void(const std::string& reason)>;

    // Main thread. When the pool no longer takes jobs, `work` is not run at all. An exception that
    // leaves `work` reaches `failed` on the main thread (unless the job is gone), so that every load
    // still ends with an outcome.
    static std::shared_ptr<LoadJob> start(Work work, Failed failed);

    LoadJob() = default;
    ~LoadJob();
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    void cancel() { cancelled_->store(true); }
    bool cancelled() const { return cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace rt
