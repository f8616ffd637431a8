/*
 * Decodes a file's audio and resamples it to interleaved stereo floats at the output rate. read()
 * pulls frames from the MediaDecoder, convert() trims those before the seek target and passes the
 * rest to the resampler, and drain() fetches its remainder once the frames end. configure() builds
 * the resampler at open() and again when a frame's format differs. open() must succeed before
 * seek() or read() is of use.
 */
#include "runtime/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace rt {

namespace {

// Below this limit a time in microseconds stays under 1e15, which fits the 64-bit integer
// MediaDecoder::seek converts it to.
constexpr double kFarPastAnyEndMs = 1e12;
// What real sound files use, with room to spare; a header claiming more (or less) is damaged or
// crafted, and resampling it would cost seconds and gigabytes.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 32;

}  // namespace

AudioDecoder::~AudioDecoder() { swr_free(&swr_); }

bool AudioDecoder::open(const std::string& path, int outputRate, std::string& error) {
    outputRate_ = outputRate;
    if (!media_.open(path, MediaKind::Audio, error)) return false;
    const AVCodecContext* c = media_.codec();
    if (const std::string refused = configure(c->ch_layout, c->sample_fmt, c->sample_rate); !refused.empty()) {
        error = path + ": " + refused;
        return false;
    }
    ended_ = false;
    skipUntilMs_ = nextFrameMs_ = 0;
    return true;
}

std::string AudioDecoder::configure(const AVChannelLayout& layout, int format, int rate) {
    swr_free(&swr_);
    // Recorded before the checks, so a refused format is not tried again for each following frame;
    // those frames match it, find no resampler and yield nothing.
    inFormat_ = format;
    inRate_ = rate;
    inChannels_ = layout.nb_channels;
    if (rate < kMinRate || rate > kMaxRate)
        return "sample rate " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinRate) + " to " +
               std::to_string(kMaxRate) + " Hz";
    if (layout.nb_channels > kMaxChannels)
        return std::to_string(layout.nb_channels) + " channels are more than " + std::to_string(kMaxChannels);
    AVChannelLayout in{};
    // A layout that gives only a channel count, or no channels, is replaced by the default one for
    // that count, at least mono.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(layout.nb_channels, 1));
    else
        av_channel_layout_copy(&in, &layout);
    AVChannelLayout out{};
    av_channel_layout_default(&out, kChannels);
    int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, outputRate_, &in, AVSampleFormat(format), rate, 0,
                                 nullptr);
    // Mono goes to both sides at full level (the resampler's own matrix lowers it by 3 dB).
    if (rc >= 0 && in.nb_channels == 1) {
        const double bothSides[2] = {1, 1};
        rc = swr_set_matrix(swr_, bothSides, 1);
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc >= 0 && swr_init(swr_) >= 0) return {};
    swr_free(&swr_);
    return "unsupported sample format";
}

void AudioDecoder::seek(double ms) {
    // Written as a negation because every comparison with NaN is false, which sends NaN here too.
    if (!(ms < kFarPastAnyEndMs)) {  // an infinite start, or NaN
        ended_ = true;
        return;
    }
    media_.seek(ms);
    if (swr_) swr_init(swr_);  // drops what it held from before the seek
    skipUntilMs_ = nextFrameMs_ = std::max(ms, 0.0);
    ended_ = false;
}

bool AudioDecoder::read(std::vector<float>& out) {
    out.clear();
    // A block can come out empty, when a frame lies before the seek target or the resampler is
    // still filling up, so the loop goes on until there is sound or the end. An empty result
    // therefore means only the end.
    while (out.empty() && !ended_) {
        const AVFrame* frame = media_.next();
        if (frame)
            convert(frame, out);
        else
            drain(out);
    }
    return !out.empty();
}

void AudioDecoder::convert(const AVFrame* frame, std::vector<float>& out) {
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : inRate_;
    // Streams may change format midway (damaged files too): the resampler follows the frames.
    if ((frame->format != inFormat_ || rate != inRate_ || frame->ch_layout.nb_channels != inChannels_) &&
        !configure(frame->ch_layout, frame->format, rate).empty())
        return;
    double startMs = media_.frameTimeMs(frame);
    // A frame without a time is taken to follow the previous one directly.
    if (std::isnan(startMs)) startMs = nextFrameMs_;
    nextFrameMs_ = startMs + 1000.0 * frame->nb_samples / rate;

    // Frames wholly or partly before the seek target lose their early samples.
    const int skip = std::clamp(int(std::llround((skipUntilMs_ - startMs) * rate / 1000.0)), 0, frame->nb_samples);
    // After a seek to 100 ms, a frame of 1152 samples at 44100 Hz that starts at 90 ms has 10 ms
    // too many: 441 samples are skipped and 711 kept.
    const int count = frame->nb_samples - skip;
    if (count <= 0) return;
    // The target is reached, so later frames pass whole.
    skipUntilMs_ = 0;

    const int bytesPerSample = av_get_bytes_per_sample(AVSampleFormat(frame->format));
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
    const int planes = planar ? frame->ch_layout.nb_channels : 1;
    // Bytes from one sample to the next within a plane. Skipping 441 samples of 16-bit stereo
    // moves 1764 bytes in the single packed plane, or 882 bytes in each of two planar ones.
    const int stride = bytesPerSample * (planar ? 1 : frame->ch_layout.nb_channels);
    std::vector<const uint8_t*> in(planes);
    for (int p = 0; p < planes; ++p) in[p] = frame->extended_data[p] + size_t(skip) * stride;

    resample(in.data(), count, out);
}

void AudioDecoder::drain(std::vector<float>& out) {
    // Set before resampling, so read() stops even if the resampler holds nothing.
    ended_ = true;
    resample(nullptr, 0, out);
}

void AudioDecoder::resample(const uint8_t* const* in, int count, std::vector<float>& out) {
    if (!swr_) return;
    // An upper bound: `out` grows to it for the conversion and is then cut to the frames really
    // made, or to its old size on failure.
    const int capacity = swr_get_out_samples(swr_, count);
    if (capacity <= 0) return;
    const size_t old = out.size();
    out.resize(old + size_t(capacity) * kChannels);
    auto* dst = reinterpret_cast<uint8_t*>(out.data() + old);
    const int made = swr_convert(swr_, &dst, capacity, const_cast<const uint8_t**>(in), count);
    out.resize(old + size_t(std::max(made, 0)) * kChannels);
}

}  // namespace rt
