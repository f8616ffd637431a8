#pragma once

#include <memory>
#include <string>

#include "runtime/events/EventDispatcher.h"
#include "runtime/media/SoundTransform.h"

namespace rt {

class LoadJob;
class SoundChannel;

// A sound file (MP3, Ogg, WAV, anything FFmpeg reads) played by streaming: every play decodes the
// file afresh, a moment ahead of the mixer, so nothing is held in memory whole.
// load() checks the file on a worker thread and then dispatches Event::COMPLETE (length() is known
// from then on) or IOErrorEvent::IO_ERROR.
class Sound : public EventDispatcher {
public:
    Sound() = default;
    explicit Sound(std::string path);
    ~Sound() override;

    // Replaces any earlier load; its events are dropped.
    void load(std::string path);
    const std::string& url() const { return path_; }
    bool loaded() const { return state_ == State::Ready; }
    // Milliseconds; 0 until the file was checked (or when it does not tell).
    double length() const { return lengthMs_; }

    // Plays from `startMs` (NaN or negative: 0), then `loops` more times from the start. Works while the
    // file is still being checked; nullptr without a load or after IO_ERROR.
    std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0, const SoundTransform& transform = {});

private:
    enum class State { Empty, Loading, Ready, Failed };

    void checked(bool ok, double lengthMs, const std::string& error);

    std::string path_;
    State state_ = State::Empty;
    double lengthMs_ = 0;
    std::shared_ptr<LoadJob> job_;
};

}  // namespace rt
