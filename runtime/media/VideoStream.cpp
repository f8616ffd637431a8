/*
 * Runs a producer and a consumer around one short queue: decode() fills it on the stream's own
 * thread, while frameAt() drops outdated frames and waits for the one that is due. mutex_ guards
 * the queue and the flags but is released while the decoder works, so seek() and frameAt() need
 * not wait for a decode to finish. Both sides sleep on the same condition variable.
 */
#include "runtime/media/VideoStream.h"

#include <chrono>

#include "runtime/media/VideoDecoder.h"

namespace rt {

// thread_ is declared last in the class, so the mutex, queue and flags exist before decode() first
// touches them.
VideoStream::VideoStream(std::shared_ptr<VideoDecoder> decoder, std::shared_ptr<const VideoFrame> first)
    : decoder_(std::move(decoder)), queue_{std::move(first)}, thread_([this] { decode(); }) {}

VideoStream::~VideoStream() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void VideoStream::seek(double ms) {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        seekTo_ = ms;
        ended_ = false;
        ++generation_;
    }
    changed_.notify_all();
}

void VideoStream::decode() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || seekTo_ || (!ended_ && queue_.size() < kQueuedFrames); });
        if (stopping_) return;
        const uint64_t generation = generation_;
        if (seekTo_) {
            const double target = *seekTo_;
            seekTo_.reset();
            lock.unlock();
            decoder_->seek(target);
            lock.lock();
            continue;
        }
        lock.unlock();
        auto frame = std::make_shared<VideoFrame>();
        const bool got = decoder_->read(*frame);
        lock.lock();
        if (generation != generation_) continue;  // a seek came meanwhile: the frame is from before it
        if (got)
            queue_.push_back(std::move(frame));
        else
            ended_ = true;
        changed_.notify_all();
    }
}

std::shared_ptr<const VideoFrame> VideoStream::frameAt(double timeMs, double waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(waitMs);
    std::unique_lock lock(mutex_);
    for (bool late = false;;) {
        bool dropped = false;
        // The front goes only once its successor is due as well, so this never empties the queue.
        // With 0, 40, 80 and 120 queued, time 90 drops 0 and 40 and leaves 80 in front; 120 then
        // proves that nothing newer is due.
        while (queue_.size() >= 2 && queue_[1]->timeMs <= timeMs) {
            queue_.pop_front();
            dropped = true;
        }
        if (dropped) changed_.notify_all();  // room for the decoder
        const bool settled = !seekTo_ && (ended_ || (!queue_.empty() && queue_.back()->timeMs > timeMs));
        if (settled || late) break;
        // After a timeout the loop makes one more pass, so frames that arrived at the last moment
        // still count.
        late = changed_.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    if (!queue_.empty() && queue_.front()->timeMs <= timeMs) return queue_.front();
    return nullptr;
}

}  // namespace rt
