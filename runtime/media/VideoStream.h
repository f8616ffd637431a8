#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/media/VideoFrame.h"

namespace rt {

class VideoDecoder;

// Decodes a video on its own thread a few frames ahead of the one on show, and hands the main
// thread the frame that is due at a given time.
class VideoStream {
public:
    // Frames held at once, the one on show among them.
    static constexpr size_t kQueuedFrames = 4;

    // `decoder` is open and has already given `first`.
    VideoStream(std::shared_ptr<VideoDecoder> decoder, std::shared_ptr<const VideoFrame> first);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Frames from `ms` on follow (from the key frame before it); the queued ones are dropped.
    void seek(double ms);
    // The newest frame at or before `timeMs`, once the decoder has shown that no later one is due
    // by then (or `waitMs` of real time passed: a decoder behind the clock shows what it has).
    // nullptr when no frame is due yet.
    std::shared_ptr<const VideoFrame> frameAt(double timeMs, double waitMs);

private:
    void decode();

    std::shared_ptr<VideoDecoder> decoder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const VideoFrame>> queue_;
    std::optional<double> seekTo_;
    uint64_t generation_ = 0;  // grows with every seek: frames decoded before it are dropped
    bool ended_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace rt
