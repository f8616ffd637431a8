/*
 * Builds a video box with its controls and keeps them in step with the player. The factory creates
 * the object first and then lays out the video, bar, buttons and track and loads the file. Clicks
 * call the public methods, which change the player and then redraw the state at once. A frame
 * listener runs the same redraw, so the head moves during playback and changes made straight on
 * the player show up too.
 */
#include "engine/content/items/VideoPlayback.h"

#include <algorithm>
#include <cmath>

#include "runtime/input/MouseEvent.h"
#include "runtime/media/VideoPlayer.h"

namespace engine {

namespace {

constexpr double kButton = 20;
constexpr uint32_t kInk = 0xFFFFFF;

}  // namespace

VideoPlayback::VideoPlayback(double width, double height)
    : video_(std::make_shared<rt::VideoPlayer>()), bar_(std::make_shared<rt::Sprite>()), width_(width), height_(height) {}

std::shared_ptr<VideoPlayback> VideoPlayback::make(const std::string& path, double width, double height) {
    auto playback = std::make_shared<VideoPlayback>(width, height);
    // Building waits until make_shared has returned, since children find their parent through its
    // shared owner.
    playback->build(path);
    return playback;
}

void VideoPlayback::build(const std::string& path) {
    video_->setWidth(width_);
    video_->setHeight(height_);
    addChild(video_);
    bar_->setY(height_ - kBarHeight);
    bar_->graphics().beginFill(0x000000, kBarAlpha);
    bar_->graphics().drawRect(0, 0, width_, kBarHeight);
    bar_->graphics().endFill();
    addChild(bar_);
    playButton_ = button(2, &VideoPlayback::play);
    // button() leaves its ink fill open, so this square is drawn in ink; 6 + 8 + 6 makes up the
    // button's 20 and centres it.
    button(2 + kButton + 4, &VideoPlayback::stop)->graphics().drawRect(6, 6, 8, 8);
    soundButton_ = button(width_ - kButton - 2, &VideoPlayback::toggleSound);
    trackX_ = 2 * (kButton + 4) + 4;
    // At a width of 320 the track starts at 52 and is 238 wide, so it ends at 290, 8 before the
    // sound button at 298. A box narrower than 82 gets a track of 0, not a negative one.
    trackWidth_ = std::max(0.0, width_ - trackX_ - kButton - 10);
    track_ = std::make_shared<rt::Sprite>();
    track_->graphics().beginFill(0x55607A, 1);
    track_->graphics().drawRect(0, 0, trackWidth_, 6);
    track_->graphics().endFill();
    track_->setX(trackX_);
    track_->setY((kBarHeight - 6) / 2);
    track_->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { seekClicked(); });
    bar_->addChild(track_);
    head_ = std::make_shared<rt::Sprite>();
    head_->graphics().beginFill(kInk, 1);
    head_->graphics().drawCircle(0, 3, 5);
    head_->graphics().endFill();
    // The head is no mouse target of its own; seekClicked reads the position from the track.
    head_->setMouseEnabled(false);
    track_->addChild(head_);
    frameListener_ = addEventListener(rt::Event::ENTER_FRAME, [this](rt::Event&) { drawState(); });
    video_->load(path);
    drawState();
}

// The frame listener captures this, so it must go when the object goes.
VideoPlayback::~VideoPlayback() { removeEventListener(frameListener_); }

std::shared_ptr<rt::Sprite> VideoPlayback::button(double x, void (VideoPlayback::*action)()) {
    auto b = std::make_shared<rt::Sprite>();
    b->graphics().beginFill(0x1E2430, 1);
    b->graphics().drawRect(0, 0, kButton, kButton);
    b->graphics().endFill();
    b->graphics().beginFill(kInk, 1);
    b->setX(x);
    b->setY((kBarHeight - kButton) / 2);
    b->setButtonMode(true);
    b->addEventListener(rt::MouseEvent::CLICK, [this, action](rt::Event&) { (this->*action)(); });
    bar_->addChild(b);
    return b;
}

// Works as a switch: a call while the video plays pauses it.
void VideoPlayback::play() {
    if (video_->playing())
        video_->pause();
    else
        video_->play();
    drawState();
}

void VideoPlayback::pause() {
    video_->pause();
    drawState();
}

void VideoPlayback::stop() {
    video_->stop();
    drawState();
}

void VideoPlayback::seekTo(double ratio) {
    video_->seek(std::clamp(ratio, 0.0, 1.0) * video_->duration());
    drawState();
}

void VideoPlayback::toggleSound() {
    // A level above 0 goes to 0, and 0 goes to 1, so 0.4 comes back as 1 after two clicks.
    video_->setVolume(video_->volume() > 0 ? 0 : 1);
    drawState();
}

// The mouse position is in the track's own coordinates: 59.5 on a track of 238 seeks to 0.25 of
// the video. A track of width 0 seeks to the start instead of dividing by zero.
void VideoPlayback::seekClicked() { seekTo(trackWidth_ > 0 ? track_->mouseX() / trackWidth_ : 0); }

// The play button shows what a click does; the head where the video is.
void VideoPlayback::drawState() {
    const double duration = video_->duration();
    const double ratio = duration > 0 ? std::clamp(video_->time() / duration, 0.0, 1.0) : 0;
    head_->setX(ratio * trackWidth_);
    const int shown = (video_->playing() ? 1 : 0) | (video_->volume() > 0 ? 2 : 0);
    // The head has moved by now; the icons are redrawn only when the state changes. Playing with
    // sound gives 1 | 2 = 3, and the initial -1 equals no state, so the first call draws them.
    if (shown == drawn_) return;
    drawn_ = shown;
    rt::Graphics& g = playButton_->graphics();
    g.clear();
    g.beginFill(0x1E2430, 1);
    g.drawRect(0, 0, kButton, kButton);
    g.beginFill(kInk, 1);
    if (video_->playing()) {
        g.drawRect(5, 5, 3.5, 10);
        g.drawRect(11.5, 5, 3.5, 10);
    } else {
        g.moveTo(6, 4);
        g.lineTo(16, 10);
        g.lineTo(6, 16);
        g.lineTo(6, 4);
    }
    g.endFill();
    rt::Graphics& s = soundButton_->graphics();
    s.clear();
    s.beginFill(0x1E2430, 1);
    s.drawRect(0, 0, kButton, kButton);
    s.beginFill(kInk, video_->volume() > 0 ? 1 : 0.3);
    s.drawRect(4, 7, 4, 6);
    s.moveTo(8, 7);
    s.lineTo(14, 3);
    s.lineTo(14, 17);
    s.lineTo(8, 13);
    s.endFill();
}

}  // namespace engine
