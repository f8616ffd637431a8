/*
 * Ties one AudioStream to the main thread's view of it. The position is computed from the frames
 * the stream has consumed, while starting and ending are left to the SoundMixer, which calls
 * release().
 */
#include "runtime/media/SoundChannel.h"

#include <cmath>

#include "runtime/media/AudioStream.h"
#include "runtime/media/SoundMixer.h"

namespace rt {

SoundChannel::SoundChannel(std::shared_ptr<AudioStream> stream, int rate, double startMs, int loops,
                           double lengthMs, const SoundTransform& transform)
    : stream_(std::move(stream)), rate_(rate), startMs_(startMs), loops_(loops), lengthMs_(lengthMs) {
    setSoundTransform(transform);
}

SoundChannel::~SoundChannel() = default;

double SoundChannel::position() const {
    if (!stream_) return lengthMs_;
    // Lets the backend consume the frames already due, so the count read next is current.
    if (playing_) SoundMixer::instance().backend().catchUp();
    double p = startMs_ + double(stream_->consumedFrames()) * 1000.0 / rate_;
    // A channel started before its sound's length was known learns it from its decoder.
    const double length = lengthMs_ > 0 ? lengthMs_ : stream_->lengthMs();
    // With a length of 1000, p = 2500 gives 500; exactly 2000 gives 1000, the end of a pass rather
    // than 0.
    if (loops_ > 0 && length > 0 && p > length) {
        const double intoPass = std::fmod(p - length, length);
        p = intoPass == 0 ? length : intoPass;
    }
    return p;
}

void SoundChannel::stop() { SoundMixer::instance().stop(*this); }

void SoundChannel::setSoundTransform(const SoundTransform& t) {
    transform_ = t;
    if (stream_) stream_->setTransform(t);
}

void SoundChannel::release() {
    playing_ = false;
    if (stream_) stream_->stop();
}

}  // namespace rt
