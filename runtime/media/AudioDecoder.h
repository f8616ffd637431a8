#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/media/MediaDecoder.h"

struct AVChannelLayout;
struct SwrContext;

namespace rt {

// The audio of a media file as interleaved stereo float frames at one output rate.
class AudioDecoder {
public:
    static constexpr int kChannels = 2;

    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool open(const std::string& path, int outputRate, std::string& error);
    // See MediaDecoder::exactDurationMs.
    double lengthMs() { return media_.exactDurationMs(); }

    // Sample-exact: what comes next starts at `ms` (or at the end when `ms` lies past it).
    void seek(double ms);
    // Replaces `out` with the next block of frames; false once the stream has ended.
    bool read(std::vector<float>& out);

private:
    // Sets up the resampler for this input; the reason it cannot, or "".
    std::string configure(const AVChannelLayout& layout, int format, int rate);
    void convert(const AVFrame* frame, std::vector<float>& out);
    void drain(std::vector<float>& out);
    // Appends what the resampler makes of `count` input samples (none: what it still holds).
    void resample(const uint8_t* const* in, int count, std::vector<float>& out);

    MediaDecoder media_;
    SwrContext* swr_ = nullptr;
    int outputRate_ = 0;
    int inFormat_ = -1;  // what the resampler takes
    int inRate_ = 0;
    int inChannels_ = 0;
    double skipUntilMs_ = 0;  // decoded audio before this time is dropped (after a seek)
    double nextFrameMs_ = 0;  // where the next decoded frame starts when it carries no time
    bool ended_ = false;
};

}  // namespace rt
