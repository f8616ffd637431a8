#pragma once

#include <memory>

#include "runtime/events/EventDispatcher.h"
#include "runtime/media/SoundTransform.h"

namespace rt {

class AudioStream;

// One playing instance of a sound, made by Sound::play. It dispatches SOUND_COMPLETE (on the main
// thread) once its last frame was mixed; stop() ends it without that event. A channel that plays stays
// alive while it plays, held by the mixer, whether or not anyone else holds it.
class SoundChannel : public EventDispatcher {
public:
    static constexpr const char* SOUND_COMPLETE = "soundComplete";

    // `stream` is nullptr for a channel that starts at its sound's end.
    SoundChannel(std::shared_ptr<AudioStream> stream, int rate, double startMs, int loops, double lengthMs,
                 const SoundTransform& transform);
    ~SoundChannel() override;

    // Milliseconds into the sound of the frame the mixer reached; with loops, from the start of the
    // current pass. It stays where it was after stop() or the end.
    double position() const;
    void stop();
    bool playing() const { return playing_; }
    const SoundTransform& soundTransform() const { return transform_; }
    void setSoundTransform(const SoundTransform& t);

private:
    friend class SoundMixer;
    // Called by the mixer when the channel stops or ends.
    void release();

    std::shared_ptr<AudioStream> stream_;
    int rate_;
    double startMs_;
    int loops_;
    double lengthMs_;
    SoundTransform transform_;
    bool playing_ = true;
};

}  // namespace rt
