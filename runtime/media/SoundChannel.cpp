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
    if (playing_) SoundMixer::instance().backend().catchUp();
    double p = startMs_ + double(stream_->consumedFrames()) * 1000.0 / rate_;
    if (loops_ > 0 && lengthMs_ > 0 && p > lengthMs_) {
        const double intoPass = std::fmod(p - lengthMs_, lengthMs_);
        p = intoPass == 0 ? lengthMs_ : intoPass;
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
