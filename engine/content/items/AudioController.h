#pragma once

#include <functional>
#include <memory>

#include "runtime/display/Sprite.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
class MovieClip;
}

namespace zentrik {
class Audio;
}

namespace engine {

class Asset;

// The vertical seek bar ("AudioController": `track` and the knob `trackHead`, frames "out",
// "over", "press") beside the playing audio box. While the sound plays the knob runs from the
// track's top to its bottom; dragging it, or clicking the track, plays from that point.
class AudioController : public rt::Sprite {
public:
    // Throws std::runtime_error when the library lacks the clip or its parts.
    static std::shared_ptr<AudioController> make(std::shared_ptr<zentrik::Audio> audio);
    explicit AudioController(std::shared_ptr<zentrik::Audio> audio);
    ~AudioController() override;

    // Puts the bar 5 px right of the box of `asset`, as tall as it, and lets the knob follow the sound.
    void init(const Asset& asset);
    // The sound's ratio for a knob at `y` (clip coordinates).
    double ratioAt(double y) const;
    // Held from a press on the knob until the release.
    bool held() const { return held_; }
    // The sound reached its end while the knob was held: the release completes it.
    std::function<void()> onEndedWhileHeld;

    std::shared_ptr<rt::DisplayObject> track;
    std::shared_ptr<rt::MovieClip> trackHead;

private:
    void press(double offset);
    void move();
    void release();
    void follow();

    std::shared_ptr<zentrik::Audio> audio_;
    std::shared_ptr<rt::Sprite> clip_;
    double offset_ = 0;
    bool held_ = false;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId releaseListener_ = 0;
};

}  // namespace engine
