/*
 * Plays a video into a bitmap, with the Scheduler's clock as the master. A worker opens the file
 * and decodes the first frame, then opened() builds the stream and bitmap on success. During
 * playback a frame hook computes the media time and shows the frame for it, while the file's sound
 * runs as a separate SoundMixer channel started at the same time. mediaMs_ is the position at the
 * moment clockMs_ was taken, so the two must be updated together.
 */
#include "runtime/media/VideoPlayer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "runtime/display/BitmapData.h"
#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadJob.h"
#include "runtime/media/SoundChannel.h"
#include "runtime/media/SoundMixer.h"
#include "runtime/media/VideoDecoder.h"
#include "runtime/media/VideoStream.h"

namespace rt {

namespace {

// Why frames of this size cannot be shown (they would not fit a bitmap), or "".
std::string sizeProblem(const std::string& path, const VideoDecoder::Info& info) {
    if (BitmapData::validSize(info.width, info.height)) return {};
    return path + ": video frames of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
           " exceed the bitmap limit";
}

}  // namespace

VideoPlayer::VideoPlayer() : Bitmap(nullptr, PixelSnapping::Auto, true) {}

VideoPlayer::~VideoPlayer() { unload(); }

void VideoPlayer::load(std::string path) {
    unload();
    setBitmapData(nullptr);
    path_ = std::move(path);
    job_ = LoadJob::start([this, path = path_](const LoadJob::Channel& reply) {
        auto decoder = std::make_shared<VideoDecoder>();
        auto first = std::make_shared<VideoFrame>();
        std::string error;
        // open() fills in its own reason; only a failed read needs one here, and the size is
        // checked only when both succeeded.
        if (decoder->open(path, error) && !decoder->read(*first)) error = path + ": no video frames";
        if (error.empty()) error = sizeProblem(path, decoder->info());
        if (error.empty())
            reply.post([this, decoder, first] { opened(decoder, first); });
        else
            reply.post([this, error] { failed(error); });
    }, [this, path = path_](const std::string& reason) { failed(path + ": " + reason); });
}

void VideoPlayer::unload() {
    // Comes first, because pausing still reads the clock and duration and writes mediaMs_, which
    // is zeroed below.
    pause();
    job_.reset();
    stream_.reset();
    shown_.reset();
    playWhenReady_ = false;
    mediaMs_ = durationMs_ = 0;
}

void VideoPlayer::opened(std::shared_ptr<VideoDecoder> decoder, std::shared_ptr<const VideoFrame> first) {
    job_.reset();
    const VideoDecoder::Info info = decoder->info();
    durationMs_ = info.durationMs;
    hasSound_ = info.hasAudio;
    stream_ = std::make_unique<VideoStream>(std::move(decoder), first);
    // Opaque black until a frame is copied in.
    setBitmapData(std::make_shared<BitmapData>(info.width, info.height, true, 0xFF000000));
    // Sizes set before the bitmap existed take effect now.
    if (pendingWidth_) Bitmap::setWidth(*pendingWidth_);
    if (pendingHeight_) Bitmap::setHeight(*pendingHeight_);
    show(0);
    dispatchEvent(Event(READY));
    // Checked after READY, so a listener that calls pause() cancels the pending start; if it
    // called play() itself, this call does nothing.
    if (playWhenReady_) play();
}

void VideoPlayer::failed(const std::string& error) {
    job_.reset();
    IOErrorEvent event(IOErrorEvent::IO_ERROR, error);
    dispatchEvent(event);
}

int VideoPlayer::videoWidth() const { return bitmapData() ? bitmapData()->width() : 0; }

int VideoPlayer::videoHeight() const { return bitmapData() ? bitmapData()->height() : 0; }

double VideoPlayer::time() const {
    if (!playing_) return mediaMs_;
    // With mediaMs_ 2000 taken at clock 5000, the time at clock 5300 is 2300; it stops at the
    // duration.
    return std::min(mediaMs_ + Scheduler::instance().now() - clockMs_, durationMs_);
}

void VideoPlayer::play() {
    if (!ready()) {
        playWhenReady_ = true;
        return;
    }
    if (playing_) return;
    // Playing from the end starts over. playing_ is still false, so seek() starts no sound.
    if (mediaMs_ >= durationMs_) seek(0);
    playing_ = true;
    clockMs_ = Scheduler::instance().now();
    hook_ = Scheduler::instance().addFrameHook(FramePhase::Timeline, [this] { tick(); });
    startSound();
}

void VideoPlayer::pause() {
    playWhenReady_ = false;
    if (!playing_) return;
    // Must be read while playing_ is true; afterwards time() would return the old mediaMs_.
    mediaMs_ = time();
    playing_ = false;
    Scheduler::instance().removeFrameHook(hook_);
    hook_ = 0;
    stopSound();
}

void VideoPlayer::stop() {
    pause();
    seek(0);
}

void VideoPlayer::seek(double ms) {
    if (!ready()) return;
    mediaMs_ = std::isnan(ms) ? 0 : std::clamp(ms, 0.0, durationMs_);
    clockMs_ = Scheduler::instance().now();
    stream_->seek(mediaMs_);
    show(mediaMs_);
    if (playing_) {
        // A channel cannot be moved, so a new one is started at the new time.
        stopSound();
        startSound();
    }
}

void VideoPlayer::tick() {
    const double t = time();
    show(t);
    if (t < durationMs_) return;
    // Pausing before the event leaves mediaMs_ at the end, so a listener that calls play()
    // restarts from 0.
    pause();
    dispatchEvent(Event(Event::COMPLETE));
}

void VideoPlayer::show(double timeMs) {
    std::shared_ptr<const VideoFrame> frame = stream_->frameAt(timeMs, kFrameWaitMs);
    // Without a new frame the bitmap keeps its picture and is not marked changed.
    if (!frame || frame == shown_) return;
    shown_ = frame;
    BitmapData& target = *bitmapData();
    cairo_surface_t* surface = target.surface();
    // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The two strides may differ, so rows are copied one by one, up to the shorter stride.
    const size_t row = size_t(std::min(stride, frame->stride));
    for (int y = 0; y < std::min(frame->height, target.height()); ++y)
        std::memcpy(pixels + size_t(y) * stride, frame->pixels.data() + size_t(y) * frame->stride, row);
    cairo_surface_mark_dirty(surface);
    target.markChanged();
}

void VideoPlayer::startSound() {
    // Length 0 means unknown to the mixer: the sound track's length may differ from the video's.
    if (hasSound_) sound_ = SoundMixer::instance().play(path_, time(), 0, {volume_, 0}, 0);
}

void VideoPlayer::stopSound() {
    // Harmless when the sound has already ended, as the mixer ignores channels that no longer
    // play.
    if (sound_) sound_->stop();
    sound_.reset();
}

void VideoPlayer::setVolume(double v) {
    volume_ = std::isnan(v) ? 1 : std::clamp(v, 0.0, 1.0);
    if (sound_) sound_->setSoundTransform({volume_, 0});
}

void VideoPlayer::setWidth(double v) {
    if (ready())
        Bitmap::setWidth(v);
    else
        pendingWidth_ = v;
}

void VideoPlayer::setHeight(double v) {
    if (ready())
        Bitmap::setHeight(v);
    else
        pendingHeight_ = v;
}

}  // namespace rt
