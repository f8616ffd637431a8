/*
 * Makes sample media by arithmetic: a WAV tone built as one byte string, and an FLV clip painted
 * frame by frame with cairo, converted to YUV, encoded and muxed. The clip's calls have a fixed
 * order: open writes the header, encodePicture takes rising frame numbers, encode(nullptr) drains
 * the encoder, and only then comes the trailer. FFmpeg's error codes become exceptions, and
 * ClipEncoder's destructor releases whatever existed by then.
 */
#include "app/publish/MediaWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "app/publish/FileIO.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 22050;
constexpr double kFadeSeconds = 0.02;
constexpr double kAmplitude = 0.4;
constexpr int kFramesPerSecond = 15;

// Shifting gives the low byte first whatever the machine's own order: 22050 (0x5622) in 2 bytes is
// written 0x22, 0x56.
void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

std::string ffmpegError(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

// FFmpeg reports failure as a negative code; zero and positive results pass.
void check(int code, const std::string& what) {
    if (code < 0) throw std::runtime_error(ffmpegError(what, code));
}

// One frame of the clip at time `t` seconds: sky, sun and a travelling wave.
void drawFrame(cairo_t* cr, int width, int height, double t) {
    cairo_set_source_rgb(cr, 0.55, 0.78, 0.95);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1.0, 0.82, 0.25);
    cairo_arc(cr, width * 0.78, height * 0.28, height * 0.14, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.38, 0.66);
    cairo_move_to(cr, 0, height);
    // The surface runs between 0.56 and 0.68 of the height, measured from the top. A crest keeps x
    // * 0.09 - t * 6 constant, so it moves right by 6 / 0.09, about 67 pixels a second.
    for (int x = 0; x <= width; x += 2)
        cairo_line_to(cr, x, height * (0.62 + 0.06 * std::sin(x * 0.09 - t * 6.0)));
    cairo_line_to(cr, width, height);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The muxer, encoder and scaler of one clip, released together.
struct ClipEncoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;

    // The free functions accept null, so this also works when open threw halfway. The output must
    // be closed before the format context goes, because freeing the context does not close it.
    ~ClipEncoder() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    void open(const fs::path& file, int width, int height) {
        check(avformat_alloc_output_context2(&format, nullptr, "flv", file.c_str()), file.string());
        // With the codec's and scaler's bit-exact flags, this keeps the output the same from run
        // to run, for instance by leaving out the library's version string.
        format->flags |= AVFMT_FLAG_BITEXACT;
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_FLV1);
        if (!encoder) throw std::runtime_error("this FFmpeg has no FLV video encoder");
        stream = avformat_new_stream(format, nullptr);
        codec = avcodec_alloc_context3(encoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!stream || !codec || !frame || !packet) throw std::runtime_error("out of memory");
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = {1, kFramesPerSecond};
        codec->framerate = {kFramesPerSecond, 1};
        codec->gop_size = kFramesPerSecond;
        codec->bit_rate = 400000;
        codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // Must be set before the codec is opened: such a container wants the codec's headers once,
        // outside the packets.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(codec, encoder, nullptr), "FLV encoder");
        // Copied after opening, so that the stream describes the settings the encoder really uses.
        check(avcodec_parameters_from_context(stream->codecpar, codec), "FLV stream");
        stream->time_base = codec->time_base;
        frame->format = codec->pix_fmt;
        frame->width = width;
        frame->height = height;
        check(av_frame_get_buffer(frame, 0), "frame");
        // Both sizes are equal, so only the colour format changes. BGR0 is how cairo's RGB24 words
        // lie in memory on a little-endian machine.
        scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!scaler) throw std::runtime_error("no colour converter");
        check(avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE), file.string());
        // Writing the header may change the stream's time base, which is why encode rescales each
        // packet.
        check(avformat_write_header(format, nullptr), file.string());
    }

    // Sends one frame (nullptr: the end) and writes every packet the encoder gives back.
    void encode(AVFrame* input) {
        check(avcodec_send_frame(codec, input), "FLV encoder");
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means that the encoder wants another frame first, and EOF that it is drained
            // after nullptr. Both are normal ends of this loop.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            check(rc, "FLV encoder");
            // Frame numbers count fifteenths of a second, while FLV counts milliseconds: frame 3
            // gets time 200.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "FLV muxer");
        }
    }

    void encodePicture(cairo_surface_t* picture, int64_t pts) {
        // The encoder may still hold the last frame's buffers; this gives the frame new ones in
        // that case instead of overwriting them.
        check(av_frame_make_writable(frame), "frame");
        // Cairo must finish pending drawing before its pixels are read directly.
        cairo_surface_flush(picture);
        const uint8_t* planes[] = {cairo_image_surface_get_data(picture)};
        const int strides[] = {cairo_image_surface_get_stride(picture)};
        sws_scale(scaler, planes, strides, 0, codec->height, frame->data, frame->linesize);
        frame->pts = pts;
        encode(frame);
    }
};

}  // namespace

void MediaWriter::writeTone(const fs::path& file, double frequencyHz, double seconds) {
    // The count is cut to whole samples, so 0.5 seconds gives 11025. A negative length counts as 0
    // and leaves just the 44-byte header.
    const auto samples = uint32_t(std::max(0.0, seconds) * kSampleRate);
    // Normally 0.02 * 22050 = 441 samples. The lower bound of 1 keeps the divisions below from
    // dividing by zero if the constants change.
    const auto fade = std::max(1.0, kFadeSeconds * kSampleRate);
    std::string wav = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes and 2 a sample, so
    // 44136 for one second.
    appendLittleEndian(wav, 36 + samples * 2, 4);
    wav += "WAVEfmt ";
    appendLittleEndian(wav, 16, 4);  // format chunk size
    appendLittleEndian(wav, 1, 2);   // PCM
    appendLittleEndian(wav, 1, 2);   // mono
    appendLittleEndian(wav, kSampleRate, 4);
    appendLittleEndian(wav, kSampleRate * 2, 4);  // bytes a second
    appendLittleEndian(wav, 2, 2);                // bytes a frame
    appendLittleEndian(wav, 16, 2);               // bits a sample
    wav += "data";
    appendLittleEndian(wav, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        // The gain is 0 at the first and last sample and reaches 1 after 441 samples, which avoids
        // clicks. In a tone shorter than both fades the ramps meet below 1. The subtraction cannot
        // wrap, since i stays below samples.
        const double envelope = std::min({1.0, i / fade, (samples - 1 - i) / fade});
        const double v = kAmplitude * envelope * std::sin(2 * std::numbers::pi * frequencyHz * i / kSampleRate);
        // The mask keeps the low 16 bits of the two's complement value, so -1 is stored as 0xFFFF.
        // The peak is about 0.4 * 32767 = 13107.
        appendLittleEndian(wav, uint32_t(int32_t(std::lround(v * 32767)) & 0xFFFF), 2);
    }
    FileIO::write(file, wav);
}

void MediaWriter::writeClip(const fs::path& file, int width, int height, double seconds) {
    // YUV420P halves the colour planes in both directions, hence the even sides.
    if (width < 16 || height < 16 || width % 2 || height % 2)
        throw std::runtime_error(file.string() + ": a clip needs an even size of at least 16 x 16");
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    ClipEncoder encoder;
    encoder.open(file, width, height);
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> picture(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(picture.get()), cairo_destroy);
    // Rounded to the nearest frame, so 0.5 seconds (7.5 frames) gives 8; a zero or negative length
    // still gives one.
    const int frames = std::max(1, int(std::lround(seconds * kFramesPerSecond)));
    for (int i = 0; i < frames; ++i) {
        drawFrame(cr.get(), width, height, double(i) / kFramesPerSecond);
        encoder.encodePicture(picture.get(), i);
    }
    // Packets the encoder held back must reach the muxer before the trailer closes the file.
    encoder.encode(nullptr);
    check(av_write_trailer(encoder.format), file.string());
}

}  // namespace publish
