#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
class VideoPlayer;
}

namespace engine {

// A local video file in a box, with a control bar over its foot (backdrop at alpha 0.8): play and
// pause, stop, a seek track and a sound switch.
class VideoPlayback : public rt::Sprite {
public:
    static constexpr double kBarHeight = 24;
    static constexpr double kBarAlpha = 0.8;

    static std::shared_ptr<VideoPlayback> make(const std::string& path, double width, double height);
    VideoPlayback(double width, double height);
    ~VideoPlayback() override;

    void play();
    void pause();
    void stop();
    // `ratio` of the video's length.
    void seekTo(double ratio);
    void toggleSound();

    const std::shared_ptr<rt::VideoPlayer>& video() const { return video_; }

private:
    void build(const std::string& path);
    std::shared_ptr<rt::Sprite> button(double x, void (VideoPlayback::*action)());
    void drawState();
    void seekClicked();

    std::shared_ptr<rt::VideoPlayer> video_;
    std::shared_ptr<rt::Sprite> bar_;
    std::shared_ptr<rt::Sprite> playButton_;
    std::shared_ptr<rt::Sprite> soundButton_;
    std::shared_ptr<rt::Sprite> track_;
    std::shared_ptr<rt::Sprite> head_;
    double width_, height_;
    double trackX_ = 0, trackWidth_ = 0;
    rt::ListenerId frameListener_ = 0;
    int drawn_ = -1;  // the buttons' drawn state: playing (1) and sound on (2)
};

}  // namespace engine
