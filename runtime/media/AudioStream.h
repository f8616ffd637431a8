#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "runtime/media/AudioRing.h"
#include "runtime/media/SoundTransform.h"

namespace rt {

// The decoding side of one playing channel: a thread that decodes the file into a small ring, and the
// mixer's reading side of that ring. Frames are at the mixer's rate, stereo.
class AudioStream {
public:
    // Decodes from `startMs`, then `loops` more times from the start.
    AudioStream(std::string path, int rate, double startMs, int loops);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Ends the decoder and waits for its thread.
    void stop();
    void setTransform(const SoundTransform& t);

    // Mixer side: adds up to `count` frames (through `scratch`, room for `count` frames) to `out`.
    void mixInto(float* out, size_t count, float* scratch);
    // Mixer side: see AudioRing::waitForMore.
    bool waitForMore(size_t count);
    // The decoder has ended and every frame it made has been mixed.
    bool drained() const { return ring_.drained(); }
    int64_t consumedFrames() const { return consumed_.load(); }
    // The file's length once the decoder has opened it (0 before, or when it cannot tell).
    double lengthMs() const { return lengthMs_.load(); }

private:
    void decode(const std::string& path, int rate, double startMs, int loops);

    AudioRing ring_;
    std::atomic<int64_t> consumed_{0};
    std::atomic<double> lengthMs_{0};
    std::atomic<float> left_{1};
    std::atomic<float> right_{1};
    std::thread thread_;
};

}  // namespace rt
