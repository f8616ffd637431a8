/*
 * Keeps two views of what plays: channels_ for the main thread and streams_ for the backend, the
 * latter under mutex_. play() adds to both, and render() mixes the streams and moves drained ones
 * to ended_. deliverEnded() then matches those to their channels and dispatches the completion
 * events on the main thread. The lock is never held while an event is dispatched, because
 * listeners may start or stop sounds, which takes it again.
 */
#include "runtime/media/SoundMixer.h"

#include <algorithm>

#include "runtime/events/Event.h"
#include "runtime/time/Scheduler.h"
#include "runtime/media/AudioStream.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/SdlAudioBackend.h"
#include "runtime/media/SoundChannel.h"

namespace rt {

SoundMixer& SoundMixer::instance() {
    static SoundMixer* mixer = new SoundMixer;  // never destroyed: see the header
    return *mixer;
}

bool SoundMixer::setBackend(std::unique_ptr<AudioBackend> backend, std::string* error) {
    stopAll();
    if (backend_) {
        backend_->stop();
        // A backend may be replaced from inside its own callback: it lives on until the next instant.
        Scheduler::instance().post([old = std::shared_ptr<AudioBackend>(std::move(backend_))] {});
    }
    std::string reason;
    // A null `backend` counts as not started and leads to the NullAudioBackend with an empty
    // reason.
    const bool started = backend && backend->start(*this, reason);
    if (!started) {
        backend = std::make_unique<NullAudioBackend>();
        backend->start(*this, reason);
    }
    backend_ = std::move(backend);
    if (error) *error = reason;
    return started;
}

AudioBackend& SoundMixer::backend() {
    if (!backend_) setBackend(std::make_unique<SdlAudioBackend>());
    return *backend_;
}

std::shared_ptr<SoundChannel> SoundMixer::play(const std::string& path, double startMs, int loops,
                                               const SoundTransform& transform, double lengthMs) {
    AudioBackend& out = backend();
    const double start = startMs > 0 ? startMs : 0;  // NaN as well
    loops = std::max(loops, 0);
    std::shared_ptr<AudioStream> stream;
    // Without a known length a stream is made even for a start past the end.
    if (!(lengthMs > 0 && start >= lengthMs)) {
        out.catchUp();  // frames already due belong to the channels playing before this one
        stream = std::make_shared<AudioStream>(path, out.sampleRate(), start, loops);
    }
    auto channel = std::make_shared<SoundChannel>(stream, out.sampleRate(), start, loops, lengthMs, transform);
    channels_.push_back(channel);
    if (stream) {
        {
            std::lock_guard lock(mutex_);
            streams_.push_back(stream);
        }
        out.wake();
    } else {
        // Posted so that the caller gets the channel, and can add listeners, before it completes.
        // The weak pointer and playing() cover a channel stopped in the meantime.
        Scheduler::instance().post([this, weak = std::weak_ptr<SoundChannel>(channel)] {
            if (auto c = weak.lock(); c && c->playing()) finish(*c);
        });
    }
    return channel;
}

void SoundMixer::stopAll() {
    // A copy, since stop() erases from channels_.
    const auto playing = channels_;
    for (const auto& c : playing) stop(*c);
}

void SoundMixer::stop(SoundChannel& channel) {
    if (!channel.playing()) return;
    if (channel.stream_) {
        // Must come before the lock: catchUp() may call render(), which locks the same
        // non-recursive mutex.
        backend_->catchUp();
        std::lock_guard lock(mutex_);
        std::erase(streams_, channel.stream_);
        // The stream may have drained without being delivered yet; removing it here prevents a
        // completion event after stop().
        std::erase(ended_, channel.stream_);
    }
    forget(channel);
}

void SoundMixer::finish(SoundChannel& channel) {
    // Holds the channel through the dispatch, as channels_ may have had the last reference.
    auto keep = forget(channel);
    Event complete(SoundChannel::SOUND_COMPLETE);
    channel.dispatchEvent(complete);
}

std::shared_ptr<SoundChannel> SoundMixer::forget(SoundChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.get() == &channel; });
    std::shared_ptr<SoundChannel> keep;
    if (it != channels_.end()) {
        keep = std::move(*it);
        channels_.erase(it);
    }
    channel.release();
    return keep;
}

bool SoundMixer::render(float* out, size_t frames, bool waitForData) {
    bool ended = false;
    std::lock_guard lock(mutex_);
    // scratch_ holds one block, so 2500 frames are mixed as 1024, 1024 and 452.
    for (size_t done = 0; done < frames; done += kBlockFrames)
        mixBlock(out + 2 * done, std::min(kBlockFrames, frames - done), waitForData, ended);
    return ended;
}

void SoundMixer::mixBlock(float* out, size_t frames, bool waitForData, bool& ended) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (auto it = streams_.begin(); it != streams_.end();) {
        AudioStream& s = **it;
        if (waitForData) s.waitForMore(frames);
        s.mixInto(out, frames, scratch_.data());
        if (s.drained()) {
            ended_.push_back(std::move(*it));
            it = streams_.erase(it);
            ended = true;
        } else {
            ++it;
        }
    }
    // Clamped after summing: two channels at 0.8 add up to 1.6 and come out as 1.0.
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool SoundMixer::deliverEnded() {
    std::vector<std::shared_ptr<AudioStream>> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(ended_);
    }
    for (const auto& s : ended) {
        // A listener called earlier in this loop may have stopped the channel; it is then not
        // found and gets no event.
        auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c->stream_ == s; });
        if (it != channels_.end()) finish(**it);
    }
    // Looked up again after the events, so sounds started by listeners count as playing.
    std::lock_guard lock(mutex_);
    return !streams_.empty() || !ended_.empty();
}

}  // namespace rt
