/*
 * Demuxes a file with FFmpeg and decodes its best audio or video stream. open() sets up the
 * container and codec, and next() feeds packets to the codec until a frame comes out. seek() and
 * frameTimeMs() share one time scale in milliseconds, counted from the stream's own start time.
 * The packet and frame are allocated once and reused until destruction.
 */
#include "runtime/media/MediaDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace rt {

namespace {

AVMediaType avType(MediaKind kind) { return kind == MediaKind::Audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO; }

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

MediaDecoder::MediaDecoder() : packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
    // Failures reach the caller as events; FFmpeg's own chatter on stderr helps no reader.
    static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
    (void)quiet;
}

MediaDecoder::~MediaDecoder() {
    close();
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

void MediaDecoder::close() {
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    stream_ = -1;
    flushing_ = false;
}

// Each failure after the container opens closes it again, so format_ stays null and the other
// methods see an unopened decoder.
bool MediaDecoder::open(const std::string& path, MediaKind kind, std::string& error) {
    close();
    int rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        error = path + ": " + describe(rc);
        return false;
    }
    if ((rc = avformat_find_stream_info(format_, nullptr)) < 0) {
        error = path + ": " + describe(rc);
        close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, avType(kind), -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
        error = path + (kind == MediaKind::Audio ? ": no audio stream" : ": no video stream");
        close();
        return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    // Tells the codec the unit of the packet times, which it needs when it adjusts them, as when
    // trimming samples.
    codec_->pkt_timebase = format_->streams[stream_]->time_base;
    if ((rc = avcodec_open2(codec_, decoder, nullptr)) < 0) {
        error = path + ": " + describe(rc);
        close();
        return false;
    }
    return true;
}

bool MediaDecoder::hasStream(MediaKind kind) const {
    return format_ && av_find_best_stream(format_, avType(kind), -1, -1, nullptr, 0) >= 0;
}

double MediaDecoder::durationMs() const {
    if (!format_) return 0;
    const AVStream* s = format_->streams[stream_];
    // The stream's duration is in its own time base, the container's in microseconds, hence the
    // different conversions.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) return 1000.0 * double(s->duration) * av_q2d(s->time_base);
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) return double(format_->duration) / 1000.0;
    return 0;
}

// Where the header's duration is only an estimate, reads the whole file and adds up the packet
// durations. This moves the read position and ends at the start, so call it before seeking to
// where playback begins.
double MediaDecoder::exactDurationMs() {
    if (!format_) return 0;
    const bool estimated = std::string_view(format_->iformat->name) == "mp3" ||
                           format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (!estimated) return durationMs();
    const AVStream* s = format_->streams[stream_];
    int64_t ticks = 0, dropped = 0;
    bool timed = true;
    seek(0);
    while (av_read_frame(format_, packet_) >= 0) {
        if (packet_->stream_index == stream_) {
            // One packet without a duration makes the sum worthless, and durationMs() is used
            // instead.
            timed = timed && packet_->duration > 0;
            ticks += packet_->duration;
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &size);
            // The side data opens with two little-endian 32-bit counts: samples to drop from the
            // start and from the end.
            if (skip && size >= 8) dropped += int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4));
        }
        av_packet_unref(packet_);
    }
    seek(0);
    if (!timed || ticks == 0) return durationMs();
    const double droppedMs = codec_->sample_rate > 0 ? 1000.0 * double(dropped) / codec_->sample_rate : 0;
    // At 44100 Hz, 100 packets of 1152 samples last about 2612 ms; with 2205 samples dropped, 50
    // ms come off.
    return std::max(1000.0 * double(ticks) * av_q2d(s->time_base) - droppedMs, 0.0);
}

void MediaDecoder::seek(double ms) {
    if (!format_) return;
    const AVStream* s = format_->streams[stream_];
    // 1500 ms in a time base of 1/44100 is 66150 ticks, to which the stream's start time is added.
    int64_t target = av_rescale_q(int64_t(std::llround(ms * 1000)), AVRational{1, 1000000}, s->time_base);
    if (s->start_time != AV_NOPTS_VALUE) target += s->start_time;
    // Lands at or before the target where the format allows, so the caller must drop the early
    // part, as AudioDecoder does with skipUntilMs_.
    av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
    // Clears frames from the old position and lets a codec that had reached its end take packets
    // again.
    avcodec_flush_buffers(codec_);
    flushing_ = false;
}

// The frame stays owned by this object and is overwritten by the next call, so use or copy it
// before then.
AVFrame* MediaDecoder::next() {
    if (!format_) return nullptr;
    for (;;) {
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc == 0) return frame_;
        if (rc != AVERROR(EAGAIN)) return nullptr;  // the end, or a decoder that gave up
        if (av_read_frame(format_, packet_) < 0) {
            if (flushing_) return nullptr;
            // At the end of the file a null packet, sent once, makes the codec release the frames
            // it still holds.
            flushing_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
}

double MediaDecoder::frameTimeMs(const AVFrame* frame) const {
    // NaN rather than 0, since 0 is a valid time.
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return std::numeric_limits<double>::quiet_NaN();
    const AVStream* s = format_->streams[stream_];
    int64_t pts = frame->best_effort_timestamp;
    if (s->start_time != AV_NOPTS_VALUE) pts -= s->start_time;
    return 1000.0 * double(pts) * av_q2d(s->time_base);
}

}  // namespace rt
