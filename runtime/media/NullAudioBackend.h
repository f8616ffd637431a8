#pragma once

#include <cstdint>
#include <vector>

#include "runtime/time/Scheduler.h"
#include "runtime/media/AudioBackend.h"

namespace rt {

// A device without sound whose playback time is the Scheduler's clock: it consumes exactly the frames
// that fell due since it last ran, on the main thread, waiting for the decoders when the clock jumped
// ahead of them. A 1000 ms sound played at t = 0 is at 500 at t = 500 and completes at t = 1000.
// For tests and machines without audio output.
class NullAudioBackend : public AudioBackend {
public:
    static constexpr int kRate = 44100;

    ~NullAudioBackend() override;

    bool start(SoundMixer& mixer, std::string& error) override;
    void stop() override;
    int sampleRate() const override { return kRate; }
    void catchUp() override;
    void wake() override;

private:
    void tick();
    void armTick();

    SoundMixer* mixer_ = nullptr;
    int64_t pulled_ = 0;  // frames consumed, counted from the clock's zero
    TimerId tick_ = 0;
    std::vector<float> block_;
};

}  // namespace rt
