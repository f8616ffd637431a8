#pragma once

#include <cstdint>
#include <string>

#include "runtime/media/AudioBackend.h"

namespace rt {

// The sound card through SDL2's audio device: SDL's audio thread calls the mixer for each block.
class SdlAudioBackend : public AudioBackend {
public:
    // `driver` names an SDL audio driver ("disk", "dummy", "pulseaudio", ...). Empty: SDL's choice
    // (SDL_AUDIODRIVER), and the "dummy" driver when that opens no device (a machine without sound card).
    explicit SdlAudioBackend(std::string driver = {});
    ~SdlAudioBackend() override;

    bool start(SoundMixer& mixer, std::string& error) override;
    void stop() override;
    int sampleRate() const override { return rate_; }
    // The driver in use once started.
    const std::string& driver() const { return driver_; }

private:
    static void fill(void* self, uint8_t* stream, int bytes);
    bool open(const char* driver, std::string& error);

    std::string driver_;
    SoundMixer* mixer_ = nullptr;
    uint32_t device_ = 0;
    int rate_ = 0;
};

}  // namespace rt
