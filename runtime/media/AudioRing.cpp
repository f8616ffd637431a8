/*
 * Passes frames from a decoder thread to the mixer through a circular buffer, with one mutex
 * guarding the positions and flags. write() waits for space and copies in pieces, while read()
 * takes what is there without waiting for more. close() lets the consumer finish what is buffered;
 * cancel() makes the producer give up.
 */
#include "runtime/media/AudioRing.h"

#include <algorithm>
#include <cstring>

namespace rt {

AudioRing::AudioRing(size_t capacityFrames)
    : capacity_(std::max<size_t>(capacityFrames, 1)), data_(capacity_ * kChannels) {}

bool AudioRing::write(const float* frames, size_t count) {
    std::unique_lock lock(mutex_);
    while (count > 0) {
        space_.wait(lock, [&] { return cancelled_ || size_ < capacity_; });
        if (cancelled_) return false;
        const size_t tail = (head_ + size_) % capacity_;
        // Each copy stops at the end of the storage. With capacity 8, head_ 6 and one frame
        // buffered, the tail is 7: one frame goes there and the next round continues at 0.
        const size_t n = std::min({count, capacity_ - size_, capacity_ - tail});
        std::memcpy(&data_[tail * kChannels], frames, n * kChannels * sizeof(float));
        size_ += n;
        frames += n * kChannels;
        count -= n;
        filled_.notify_all();
    }
    return true;
}

void AudioRing::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    filled_.notify_all();
}

void AudioRing::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    space_.notify_all();
}

size_t AudioRing::read(float* out, size_t count) {
    std::lock_guard lock(mutex_);
    size_t done = 0;
    while (done < count && size_ > 0) {
        const size_t n = std::min({count - done, size_, capacity_ - head_});
        std::memcpy(out + done * kChannels, &data_[head_ * kChannels], n * kChannels * sizeof(float));
        head_ = (head_ + n) % capacity_;
        size_ -= n;
        done += n;
    }
    if (done > 0) space_.notify_all();
    return done;
}

bool AudioRing::waitForMore(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A full ring must satisfy the wait, or a `count` of the capacity or more could never succeed:
    // with capacity 100 and `count` 100, the test is size_ > 99.
    return filled_.wait_for(lock, timeout, [&] { return closed_ || size_ > std::min(count, capacity_ - 1); });
}

bool AudioRing::drained() const {
    std::lock_guard lock(mutex_);
    return closed_ && size_ == 0;
}

}  // namespace rt
