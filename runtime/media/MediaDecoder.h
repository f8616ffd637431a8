#pragma once

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace rt {

enum class MediaKind { Audio, Video };

// One stream of a media file, opened with FFmpeg and decoded frame by frame. Not thread-safe: one
// thread at a time (the worker that owns it).
class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens the file's main stream of `kind` and its decoder; false with a reason otherwise.
    bool open(const std::string& path, MediaKind kind, std::string& error);
    bool hasStream(MediaKind kind) const;
    // The stream's length, or the file's when the stream does not say; 0 when neither does.
    double durationMs() const;
    // The length as playback has it: the header's, except where the header only estimates it (MP3
    // counts the encoder's delay and padding; a bitrate guess), then the sum of the packets' lengths less
    // the samples the decoder drops. That reads the whole file (no decoding); decoding then starts at 0.
    double exactDurationMs();
    AVCodecContext* codec() const { return codec_; }

    // Goes to the key frame at or before `ms`; the next frame decoded comes from there.
    void seek(double ms);
    // The next decoded frame (valid until the next call), nullptr at the end or on a read error.
    // Packets the decoder rejects are passed over, as players do with damaged data.
    AVFrame* next();
    // The frame's presentation time from the stream's start; NaN when it has none.
    double frameTimeMs(const AVFrame* frame) const;

private:
    void close();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    bool flushing_ = false;  // the end of the file was sent to the decoder
};

}  // namespace rt
