/*
 * Turns the frames MediaDecoder delivers into pictures of one fixed size and pixel layout. open()
 * fixes that size and the frame length, and each read() decodes, times and converts one picture.
 * nextTimeMs_ carries the clock from picture to picture for those without a time of their own.
 */
#include "runtime/media/VideoDecoder.h"

#include <cairo.h>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace rt {

namespace {

// Cairo's ARGB32 is a native-endian 32-bit word: B, G, R, A in memory on little-endian machines.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr AVPixelFormat kCairoArgb32 = AV_PIX_FMT_BGRA;
#else
constexpr AVPixelFormat kCairoArgb32 = AV_PIX_FMT_ARGB;
#endif

constexpr double kFallbackFrameMs = 40;  // 25 fps, when the file names no rate

}  // namespace

VideoDecoder::~VideoDecoder() { sws_freeContext(sws_); }

bool VideoDecoder::open(const std::string& path, std::string& error) {
    if (!media_.open(path, MediaKind::Video, error)) return false;
    const AVCodecContext* c = media_.codec();
    if (c->width <= 0 || c->height <= 0) {
        error = path + ": no picture size";
        return false;
    }
    info_ = {c->width, c->height, media_.durationMs(), media_.hasStream(MediaKind::Audio)};
    // A rate of 30000/1001 gives about 33.37 ms per frame.
    frameMs_ = c->framerate.num > 0 && c->framerate.den > 0 ? 1000.0 * c->framerate.den / c->framerate.num
                                                            : kFallbackFrameMs;
    nextTimeMs_ = 0;
    return true;
}

void VideoDecoder::seek(double ms) {
    media_.seek(ms);
    // Only an estimate for pictures without a time, since decoding resumes at a key frame that may
    // lie before `ms`.
    nextTimeMs_ = ms;
}

bool VideoDecoder::read(VideoFrame& out) {
    const AVFrame* frame = media_.next();
    if (!frame) return false;
    const double t = media_.frameTimeMs(frame);
    // At 40 ms a frame, a picture without a time that follows one at 200 is placed at 240.
    out.timeMs = std::isnan(t) ? nextTimeMs_ : t;
    nextTimeMs_ = out.timeMs + frameMs_;

    out.width = info_.width;
    out.height = info_.height;
    // Cairo dictates the row length, so rows can later be copied into its surfaces.
    out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out.width);
    out.pixels.resize(size_t(out.stride) * size_t(out.height));
    // A picture whose size changed midway is scaled to the size announced at the start.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format), out.width,
                                out.height, kCairoArgb32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // Also ends the reading when no converter exists for the frame's format.
    if (!sws_) return false;
    // The target format is packed, so only the first plane is used.
    uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {out.stride, 0, 0, 0};
    sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return true;
}

}  // namespace rt
