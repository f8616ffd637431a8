/*
 * Plays a file through two threads: decode() fills the ring on its own thread, and the mixer adds
 * the ring's frames to its output with mixInto(). The ring's limit holds the decoder back to the
 * mixer's pace. Gains, length and the consumed count cross between threads as atomics.
 */
#include "runtime/media/AudioStream.h"

#include <chrono>
#include <vector>

#include "runtime/media/AudioDecoder.h"

namespace rt {

namespace {

// At 44100 Hz this makes a ring of 11025 frames.
constexpr int kBufferedMsAhead = 250;
// A decoder slower than this is taken as stuck: the mixer plays what there is.
constexpr std::chrono::milliseconds kStuckDecoder{2000};

}  // namespace

AudioStream::AudioStream(std::string path, int rate, double startMs, int loops)
    : ring_(size_t(rate) * kBufferedMsAhead / 1000),
      thread_([this, path = std::move(path), rate, startMs, loops] { decode(path, rate, startMs, loops); }) {}

AudioStream::~AudioStream() { stop(); }

void AudioStream::stop() {
    // Cancelled before the join, because the decoder may be blocked on a full ring and would never
    // return.
    ring_.cancel();
    if (thread_.joinable()) thread_.join();
}

void AudioStream::setTransform(const SoundTransform& t) {
    left_ = float(t.leftGain());
    right_ = float(t.rightGain());
}

void AudioStream::decode(const std::string& path, int rate, double startMs, int loops) {
    AudioDecoder decoder;
    std::string error;
    if (decoder.open(path, rate, error)) {
        lengthMs_ = decoder.lengthMs();
        if (startMs > 0) decoder.seek(startMs);
        std::vector<float> block;
        // Two loops make three passes. The first may be empty when startMs lies past the end, so
        // only a later empty pass ends the looping.
        for (int pass = 0; pass <= loops; ++pass) {
            if (pass > 0) decoder.seek(0);
            bool any = false;
            while (decoder.read(block)) {
                any = true;
                if (!ring_.write(block.data(), block.size() / AudioRing::kChannels)) return;
            }
            if (!any && pass > 0) break;  // an empty stream would loop for nothing
        }
    }
    // Also reached when the file cannot be opened, so that drained() turns true and the mixer is
    // not left waiting.
    ring_.close();
}

void AudioStream::mixInto(float* out, size_t count, float* scratch) {
    const size_t n = ring_.read(scratch, count);
    // Read once, so one gain holds for the whole block.
    const float l = left_, r = right_;
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] += scratch[2 * i] * l;
        out[2 * i + 1] += scratch[2 * i + 1] * r;
    }
    consumed_ += int64_t(n);
}

bool AudioStream::waitForMore(size_t count) { return ring_.waitForMore(count, kStuckDecoder); }

}  // namespace rt
