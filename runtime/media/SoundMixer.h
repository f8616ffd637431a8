#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/media/AudioBackend.h"
#include "runtime/media/SoundTransform.h"

namespace rt {

class AudioStream;
class SoundChannel;

// The process's sound output: every playing channel, mixed into one backend. Channels are started and
// stopped on the main thread; the backend pulls the mix on its own thread (or on the main thread).
class SoundMixer {
public:
    // Largest block mixed in one go.
    static constexpr size_t kBlockFrames = 1024;

    // Lives until the process ends (SDL's audio thread may call it late).
    static SoundMixer& instance();

    // Stops every channel (without completion events) and starts `backend`. When it does not start,
    // a NullAudioBackend takes its place and the reason is returned in `error`.
    bool setBackend(std::unique_ptr<AudioBackend> backend, std::string* error = nullptr);
    // The backend in use; on first use the sound card (SdlAudioBackend), or the null one when none opens.
    AudioBackend& backend();

    // Starts streaming `path` from `startMs`, then `loops` more times from the start. `lengthMs` is the
    // sound's length when known (0: not yet): a start at or beyond it completes at once, asynchronously.
    std::shared_ptr<SoundChannel> play(const std::string& path, double startMs, int loops,
                                       const SoundTransform& transform, double lengthMs);
    // Main thread: channels started and neither stopped nor complete.
    size_t channelCount() const { return channels_.size(); }
    void stopAll();

    // Backend, any thread: writes `frames` mixed stereo frames to `out`. With `waitForData` it waits for
    // decoders that are behind (a device whose clock jumps). True when a channel played its last frame.
    bool render(float* out, size_t frames, bool waitForData);
    // Backend, main thread: completes the channels that played their last frame. True while any plays on.
    bool deliverEnded();

private:
    friend class SoundChannel;
    SoundMixer() = default;
    void stop(SoundChannel& channel);
    void finish(SoundChannel& channel);
    void mixBlock(float* out, size_t frames, bool waitForData, bool& ended);
    // Drops the channel from the playing ones and ends its decoder; returns it, kept alive.
    std::shared_ptr<SoundChannel> forget(SoundChannel& channel);

    std::unique_ptr<AudioBackend> backend_;
    std::vector<std::shared_ptr<SoundChannel>> channels_;  // main thread; held until they end

    std::mutex mutex_;  // guards what the backend reads
    std::vector<std::shared_ptr<AudioStream>> streams_;
    std::vector<std::shared_ptr<AudioStream>> ended_;
    std::vector<float> scratch_ = std::vector<float>(kBlockFrames * 2);
};

}  // namespace rt
