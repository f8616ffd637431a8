/*
 * Runs work on the pool and brings its outcome back to the main thread. The worker's Channel holds
 * only a weak reference to the job and shares its cancel flag, so a running worker does not keep a
 * dropped job alive.
 */
#include "runtime/loading/LoadJob.h"

#include <exception>
#include <new>

#include "runtime/time/Scheduler.h"
#include "runtime/loading/WorkerPool.h"

namespace rt {

std::shared_ptr<LoadJob> LoadJob::start(Work work, Failed failed) {
    auto job = std::make_shared<LoadJob>();
    Channel channel;
    channel.job_ = job;
    channel.cancelled_ = job->cancelled_;
    WorkerPool::instance().submit([work = std::move(work), failed = std::move(failed), channel] {
        std::string reason;
        try {
            work(channel);
            return;
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "unknown failure";
        }
        channel.post([failed, reason = std::move(reason)] { failed(reason); });
    });
    return job;
}

LoadJob::~LoadJob() { cancel(); }

bool LoadJob::Channel::cancelled() const { return cancelled_->load() || WorkerPool::processPoolStopping(); }

void LoadJob::Channel::post(std::function<void()> fn) const {
    Scheduler::instance().post([job = job_, fn = std::move(fn)] {
        auto alive = job.lock();  // held while `fn` runs: the owner may drop it meanwhile
        // Tested again here because the owner may cancel between the post and this call; `fn` may
        // refer to the owner, so it must not run then.
        if (alive && !alive->cancelled()) fn();
    });
}

}  // namespace rt
