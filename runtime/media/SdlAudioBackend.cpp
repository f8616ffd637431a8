/*
 * Opens an SDL audio device and lets SDL pull the mix through a callback. The mixer pointer is set
 * before the device is opened, because the callback can run as soon as the device is unpaused.
 * Rendering happens on SDL's audio thread, while completions are posted to the Scheduler, since
 * channels belong to the main thread.
 */
#include "runtime/media/SdlAudioBackend.h"

#include <SDL.h>

#include "runtime/time/Scheduler.h"
#include "runtime/media/SoundMixer.h"

namespace rt {

namespace {

constexpr int kPreferredRate = 44100;
constexpr Uint16 kDeviceBlock = 1024;  // frames per callback: ~23 ms at 44.1 kHz

}  // namespace

SdlAudioBackend::SdlAudioBackend(std::string driver) : driver_(std::move(driver)) {}

SdlAudioBackend::~SdlAudioBackend() { stop(); }

bool SdlAudioBackend::start(SoundMixer& mixer, std::string& error) {
    stop();
    mixer_ = &mixer;
    if (open(driver_.empty() ? nullptr : driver_.c_str(), error)) return true;
    return driver_.empty() && open("dummy", error);
}

bool SdlAudioBackend::open(const char* driver, std::string& error) {
    // Override priority puts this choice above the SDL_AUDIODRIVER environment variable; the reset
    // after initialising keeps it from affecting later ones.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (initialised) {
        SDL_AudioSpec want{}, have{};
        want.freq = kPreferredRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceBlock;
        want.callback = &SdlAudioBackend::fill;
        want.userdata = this;
        // SDL converts the format and channel count for us; the rate we resample to ourselves.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_) {
            rate_ = have.freq;
            driver_ = SDL_GetCurrentAudioDriver();
            SDL_PauseAudioDevice(device_, 0);
            return true;
        }
    }
    // The message is copied before the subsystem is quit, which could replace it.
    error = std::string("SDL audio: ") + SDL_GetError();
    if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void SdlAudioBackend::stop() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    mixer_ = nullptr;
}

void SdlAudioBackend::fill(void* self, uint8_t* stream, int bytes) {
    SoundMixer* mixer = static_cast<SdlAudioBackend*>(self)->mixer_;
    // A stereo float frame takes 8 bytes, so 8192 bytes are 1024 frames.
    const auto frames = size_t(bytes) / (2 * sizeof(float));
    // The posted task captures the mixer, not the backend, which may be gone when it runs.
    if (mixer->render(reinterpret_cast<float*>(stream), frames, false))
        Scheduler::instance().post([mixer] { mixer->deliverEnded(); });
}

}  // namespace rt
