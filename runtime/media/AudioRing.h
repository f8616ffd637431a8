#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace rt {

// A bounded queue of interleaved stereo float frames between one decoder thread (the producer) and
// the mixer (the consumer). Holds the decoded audio a moment ahead of playback, never the whole sound.
class AudioRing {
public:
    static constexpr int kChannels = 2;

    explicit AudioRing(size_t capacityFrames);

    // Producer: blocks while full; false once the consumer cancelled.
    bool write(const float* frames, size_t count);
    // Producer: nothing more comes.
    void close();
    // Consumer: the producer's writes end at once.
    void cancel();

    // Consumer: moves up to `count` frames to `out`; returns how many.
    size_t read(float* out, size_t count);
    // Consumer: waits until more than `count` frames are buffered or the producer closed, so that
    // after reading `count` frames it is known whether the stream has drained. False on timeout.
    bool waitForMore(size_t count, std::chrono::milliseconds timeout);
    // Closed and empty: the last frame has been read.
    bool drained() const;
    size_t capacity() const { return capacity_; }

private:
    size_t capacity_;
    std::vector<float> data_;
    size_t head_ = 0;  // next frame to read
    size_t size_ = 0;  // frames buffered
    bool closed_ = false;
    bool cancelled_ = false;
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable filled_;
};

}  // namespace rt
