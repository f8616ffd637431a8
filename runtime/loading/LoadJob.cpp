#include "runtime/loading/LoadJob.h"

#include "runtime/time/Scheduler.h"
#include "runtime/loading/WorkerPool.h"

namespace rt {

std::shared_ptr<LoadJob> LoadJob::start(Work work) {
    auto job = std::make_shared<LoadJob>();
    Channel channel;
    channel.job_ = job;
    channel.cancelled_ = job->cancelled_;
    WorkerPool::instance().submit([work = std::move(work), channel] { work(channel); });
    return job;
}

LoadJob::~LoadJob() { cancel(); }

bool LoadJob::Channel::cancelled() const { return cancelled_->load() || WorkerPool::instance().stopping(); }

void LoadJob::Channel::post(std::function<void()> fn) const {
    Scheduler::instance().post([job = job_, fn = std::move(fn)] {
        auto alive = job.lock();  // held while `fn` runs: the owner may drop it meanwhile
        if (alive && !alive->cancelled()) fn();
    });
}

}  // namespace rt
