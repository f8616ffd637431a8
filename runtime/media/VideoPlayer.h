#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/display/Bitmap.h"
#include "runtime/time/Scheduler.h"

namespace rt {

class LoadJob;
class SoundChannel;
class VideoDecoder;
class VideoStream;
struct VideoFrame;

// A local video file on the display list. Frames are decoded on a worker thread and shown at their
// presentation times against the Scheduler's clock, so a virtual clock sees the same frames every run;
// the sound track plays as a SoundMixer channel. Shown at the video's own size unless width or height
// are set (also before READY). Events: READY once the file is open (size and duration known, first
// frame on show), Event::COMPLETE at the end, IOErrorEvent::IO_ERROR when the file cannot be played.
class VideoPlayer : public Bitmap {
public:
    static constexpr const char* READY = "ready";
    // A frame that is due is waited for this long at most (real time), then the last one stays.
    static constexpr double kFrameWaitMs = 500;

    VideoPlayer();
    ~VideoPlayer() override;

    // Replaces what was loaded before.
    void load(std::string path);
    bool ready() const { return stream_ != nullptr; }

    // Before READY, play() starts as soon as the video is ready. At the end, it starts over.
    void play();
    void pause();
    // Pauses and goes back to the first frame.
    void stop();
    // Clamped to [0, duration]; NaN is 0. Shows the frame at that time at once, playing or not.
    void seek(double ms);
    bool playing() const { return playing_; }
    // Milliseconds into the video.
    double time() const;
    double duration() const { return durationMs_; }
    int videoWidth() const;
    int videoHeight() const;
    double volume() const { return volume_; }
    void setVolume(double v);

    void setWidth(double v) override;
    void setHeight(double v) override;

private:
    void opened(std::shared_ptr<VideoDecoder> decoder, std::shared_ptr<const VideoFrame> first);
    void failed(const std::string& error);
    void unload();
    void tick();
    void show(double timeMs);
    void startSound();
    void stopSound();

    std::string path_;
    std::shared_ptr<LoadJob> job_;
    std::unique_ptr<VideoStream> stream_;
    std::shared_ptr<const VideoFrame> shown_;
    bool hasSound_ = false;
    std::shared_ptr<SoundChannel> sound_;
    double durationMs_ = 0;
    double volume_ = 1;
    bool playing_ = false;
    bool playWhenReady_ = false;
    double mediaMs_ = 0;   // the video's time at clockMs_
    double clockMs_ = 0;
    HookId hook_ = 0;
    std::optional<double> pendingWidth_;
    std::optional<double> pendingHeight_;
};

}  // namespace rt
