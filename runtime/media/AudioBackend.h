#pragma once

#include <string>

namespace rt {

class SoundMixer;

// An output device for the mixer: it pulls mixed stereo float frames at its own pace.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Main thread. Starts pulling from `mixer` (SoundMixer::render); false with a reason when no output opens.
    virtual bool start(SoundMixer& mixer, std::string& error) = 0;
    // Main thread. Once it returns, render is no longer called.
    virtual void stop() = 0;
    // Frames per second of the output, valid once started.
    virtual int sampleRate() const = 0;
    // Main thread: brings the output up to the present, before the mixer adds or drops a channel or reads
    // a position. Devices that pull on their own thread have nothing to do.
    virtual void catchUp() {}
    // Main thread: a channel has started.
    virtual void wake() {}
};

}  // namespace rt
