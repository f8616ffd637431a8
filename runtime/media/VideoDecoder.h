#pragma once

#include <string>

#include "runtime/media/MediaDecoder.h"
#include "runtime/media/VideoFrame.h"

struct SwsContext;

namespace rt {

// The pictures of a video file, converted to Cairo's ARGB32 layout at the video's own size.
class VideoDecoder {
public:
    struct Info {
        int width = 0;
        int height = 0;
        double durationMs = 0;
        bool hasAudio = false;
    };

    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool open(const std::string& path, std::string& error);
    const Info& info() const { return info_; }

    // Goes to the key frame at or before `ms`.
    void seek(double ms);
    // Decodes the next picture into `out`; false at the end.
    bool read(VideoFrame& out);

private:
    MediaDecoder media_;
    SwsContext* sws_ = nullptr;
    Info info_;
    double frameMs_ = 0;     // one frame's length, for pictures that carry no time
    double nextTimeMs_ = 0;  // the time of such a picture
};

}  // namespace rt
