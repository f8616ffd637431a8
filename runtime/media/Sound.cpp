/*
 * Checks a sound file on a worker and passes playback to the SoundMixer by path. The worker's
 * decoder serves only the check; its verdict comes back through checked(), which settles the state
 * before it dispatches an event. Listeners can therefore call play() or read length() right away.
 */
#include "runtime/media/Sound.h"

#include <vector>

#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadJob.h"
#include "runtime/media/AudioDecoder.h"
#include "runtime/media/SoundMixer.h"

namespace rt {

namespace {

constexpr int kCheckRate = 44100;  // any rate does: the check only decodes the first block

}  // namespace

Sound::Sound(std::string path) { load(std::move(path)); }

Sound::~Sound() = default;

void Sound::load(std::string path) {
    path_ = std::move(path);
    state_ = State::Loading;
    lengthMs_ = 0;
    job_ = LoadJob::start([this, path = path_](const LoadJob::Channel& reply) {
        AudioDecoder decoder;
        std::string error;
        std::vector<float> first;
        double length = 0;
        bool ok = decoder.open(path, kCheckRate, error);
        if (ok) length = decoder.lengthMs();
        // A file can open and still hold no samples, so one block must decode before it counts as
        // playable.
        if (ok && !decoder.read(first)) {
            ok = false;
            error = path + ": no audio data";
        }
        reply.post([this, ok, length, error] { checked(ok, length, error); });
    }, [this, path = path_](const std::string& reason) { checked(false, 0, path + ": " + reason); });
}

void Sound::checked(bool ok, double lengthMs, const std::string& error) {
    job_.reset();
    state_ = ok ? State::Ready : State::Failed;
    if (!ok) {
        IOErrorEvent event(IOErrorEvent::IO_ERROR, error);
        dispatchEvent(event);
        return;
    }
    lengthMs_ = lengthMs;
    dispatchEvent(Event(Event::COMPLETE));
}

std::shared_ptr<SoundChannel> Sound::play(double startMs, int loops, const SoundTransform& transform) {
    if (state_ == State::Empty || state_ == State::Failed) return nullptr;
    // While the check runs lengthMs_ is 0, which the mixer takes as not yet known.
    return SoundMixer::instance().play(path_, startMs, loops, transform, lengthMs_);
}

}  // namespace rt
