#include "runtime/media/NullAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "runtime/media/SoundMixer.h"

namespace rt {

namespace {

int64_t framesAt(double ms) { return std::llround(ms * NullAudioBackend::kRate / 1000.0); }

}  // namespace

NullAudioBackend::~NullAudioBackend() { stop(); }

bool NullAudioBackend::start(SoundMixer& mixer, std::string& /*error*/) {
    mixer_ = &mixer;
    pulled_ = framesAt(Scheduler::instance().now());
    block_.resize(SoundMixer::kBlockFrames * 2);
    return true;
}

void NullAudioBackend::stop() {
    if (tick_) Scheduler::instance().clearTimer(tick_);
    tick_ = 0;
    mixer_ = nullptr;
}

void NullAudioBackend::catchUp() {
    if (!mixer_) return;
    const int64_t due = framesAt(Scheduler::instance().now());
    pulled_ = std::min(pulled_, due);  // the clock went back (a Scheduler reset)
    while (pulled_ < due) {
        const auto n = size_t(std::min<int64_t>(due - pulled_, SoundMixer::kBlockFrames));
        mixer_->render(block_.data(), n, true);
        pulled_ += int64_t(n);
    }
}

void NullAudioBackend::wake() {
    if (mixer_) armTick();
}

// Runs at every whole millisecond while channels play, so that a sound completes at the
// millisecond its last frame is due.
void NullAudioBackend::armTick() {
    Scheduler& s = Scheduler::instance();
    if (tick_) s.clearTimer(tick_);  // a Scheduler reset may have dropped it already
    tick_ = s.setTimeout(std::floor(s.now()) + 1 - s.now(), [this] { tick(); });
}

void NullAudioBackend::tick() {
    tick_ = 0;
    catchUp();
    if (mixer_ && mixer_->deliverEnded()) armTick();
}

}  // namespace rt
