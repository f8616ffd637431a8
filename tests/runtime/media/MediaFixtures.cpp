/*
 * Makes small audio and video files for the media tests in a temporary folder of the process and
 * returns their paths. tone and video encode through Writer, whose steps have an order: add the
 * tracks, open, send frames, finish. writeSine and writeGreys supply the frames, with timestamps
 * counted in samples and in pictures. wav and garbage put their bytes together by hand. Encoded
 * files are made once per name, the other two are written again on each call.
 */
#include "tests/runtime/media/MediaFixtures.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace rt::test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each frame has its own grey, so a test can tell which one it sees: frame 0 is 40, frame 5 is
// 100. Frame 17, at 244, is the last whose value fits in a byte.
int lumaOf(int frame) { return 40 + 12 * frame; }

// FFmpeg reports errors as negative numbers; zero and above are success.
void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("fixture: ") + what + " failed");
}

// Encodes tracks into one file.
class Writer {
public:
    // The container format is guessed from the extension of the path. The file itself is not
    // created until open().
    explicit Writer(const std::string& path) {
        check(avformat_alloc_output_context2(&format_, nullptr, nullptr, path.c_str()), "output format");
        path_ = path;
    }
    // Also runs when a step in between threw, so the output may not be open yet. Freeing the
    // format context releases its streams, but neither the encoders nor the open file.
    ~Writer() {
        for (Track& t : tracks_) avcodec_free_context(&t.encoder);
        if (format_ && format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
    }

    // Returns the track index.
    int addAudio(const char* codecName, int rate) {
        const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
        if (!codec) throw std::runtime_error(std::string("fixture: no encoder ") + codecName);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->sample_rate = rate;
        // Takes the first sample format that the encoder lists, since encoders differ in what they
        // accept; writeSine converts to it.
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, 1);
        // One tick is one sample, so a frame's timestamp is the number of samples before it.
        c->time_base = {1, rate};
        c->bit_rate = 96000;
        return add(c);
    }

    int addVideo(int fps, int width, int height) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, fps};
        c->framerate = {fps, 1};
        c->gop_size = 4;  // key frames at 0, 4, 8, ...: seeking decodes from one
        // Without B-frames, pictures are stored in the order they are shown.
        c->max_b_frames = 0;
        c->bit_rate = 2000000;
        return add(c);
    }

    // Every track must be added before this, because the header describes them all.
    void open() {
        check(avio_open(&format_->pb, path_.c_str(), AVIO_FLAG_WRITE), "open output");
        check(avformat_write_header(format_, nullptr), "write header");
    }

    AVCodecContext* encoder(int track) const { return tracks_[track].encoder; }

    // nullptr flushes the track.
    void send(int track, AVFrame* frame) {
        Track& t = tracks_[track];
        check(avcodec_send_frame(t.encoder, frame), "encode");
        // One frame may give no packet or several, as an encoder can hold frames back. The loop
        // takes packets until the encoder wants more input or has been flushed.
        AVPacket* packet = av_packet_alloc();
        while (avcodec_receive_packet(t.encoder, packet) == 0) {
            // Without it the container ends the track at the last frame's start, cutting that frame.
            if (packet->duration == 0 && t.encoder->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
            // The container may choose its own time base when the header is written. At 25 fps,
            // picture 5 is at 0.2 s, which is 2560 in a base of 1/12800.
            av_packet_rescale_ts(packet, t.encoder->time_base, t.stream->time_base);
            packet->stream_index = t.stream->index;
            // The interleaving call orders packets across tracks. video() needs that, as it sends
            // all pictures before any sound. It also takes over the packet's data, leaving the
            // packet blank for the next turn.
            check(av_interleaved_write_frame(format_, packet), "write packet");
        }
        av_packet_free(&packet);
    }

    // Flushes each encoder first, since the packets they still hold have to be in the file before
    // the trailer. No frame can be sent after this.
    void finish() {
        for (size_t i = 0; i < tracks_.size(); ++i) send(int(i), nullptr);
        check(av_write_trailer(format_), "write trailer");
    }

private:
    // The encoder belongs to Writer and is freed in its destructor; the stream belongs to the
    // format context.
    struct Track {
        AVCodecContext* encoder;
        AVStream* stream;
    };

    int add(AVCodecContext* c) {
        // Some containers, MP4 among them, keep the codec setup in the file header and not in the
        // stream. The encoder has to know this before it is opened.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(c, c->codec, nullptr), "open encoder");
        AVStream* s = avformat_new_stream(format_, nullptr);
        // Comes after the encoder is opened, because only then is its setup data complete.
        avcodec_parameters_from_context(s->codecpar, c);
        s->time_base = c->time_base;
        tracks_.push_back({c, s});
        return int(tracks_.size() - 1);
    }

    std::string path_;
    AVFormatContext* format_ = nullptr;
    std::vector<Track> tracks_;
};

void writeSine(Writer& w, int track, double ms) {
    AVCodecContext* c = w.encoder(track);
    const int total = int(std::llround(ms * c->sample_rate / 1000.0));
    // A frame size of 0 means that the encoder takes blocks of any length. One second at 44100 Hz
    // in blocks of 1024 gives 43 full ones and a last one of 68.
    const int block = c->frame_size > 0 ? c->frame_size : 1024;
    SwrContext* swr = nullptr;
    // Rate and layout are the same on both sides, so only the sample format changes and n samples
    // in give n out.
    check(swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout, AV_SAMPLE_FMT_FLT,
                              c->sample_rate, 0, nullptr),
          "resampler");
    check(swr_init(swr), "resampler");
    AVFrame* frame = av_frame_alloc();
    std::vector<float> sine(block);
    for (int done = 0; done < total; done += block) {
        const int n = std::min(block, total - done);
        // The phase follows the position in the whole tone, so the wave has no jump between
        // blocks.
        for (int i = 0; i < n; ++i) sine[i] = float(0.5 * std::sin(2 * kPi * 440 * (done + i) / c->sample_rate));
        frame->nb_samples = n;
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        check(av_frame_get_buffer(frame, 0), "audio frame");
        const auto* in = reinterpret_cast<const uint8_t*>(sine.data());
        check(swr_convert(swr, frame->extended_data, n, &in, n), "convert");
        frame->pts = done;
        w.send(track, frame);
        // Drops the buffer and resets the fields, which is why they are set again on each turn.
        // The encoder may still hold a reference to the old buffer, so it must not be overwritten.
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    swr_free(&swr);
}

void writeGreys(Writer& w, int track, int frames) {
    AVCodecContext* c = w.encoder(track);
    AVFrame* frame = av_frame_alloc();
    for (int i = 0; i < frames; ++i) {
        frame->format = c->pix_fmt;
        frame->width = c->width;
        frame->height = c->height;
        check(av_frame_get_buffer(frame, 0), "video frame");
        for (int plane = 0; plane < 3; ++plane) {
            // In YUV 4:2:0 the two colour planes have half the height. Their value of 128 means no
            // colour, which leaves pure grey.
            const int rows = plane == 0 ? c->height : c->height / 2;
            for (int y = 0; y < rows; ++y)
                std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->linesize[plane],
                            uint8_t(plane == 0 ? lumaOf(i) : 128));
        }
        frame->pts = i;
        w.send(track, frame);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

struct TempDir {
    std::string path;
    TempDir() {
        // The process id keeps test programs that run side by side out of each other's folder.
        path = (std::filesystem::temp_directory_path() / ("reader-media-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // Takes the error code form so that a failed removal cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string pathOf(const std::string& name) { return mediaDir() + "/" + name; }

}  // namespace

const std::string& mediaDir() {
    // Made at the first call and removed with its contents when the program exits.
    static TempDir dir;
    return dir.path;
}

std::string tone(const std::string& name, const char* codec, double ms, int rate) {
    const std::string path = pathOf(name);
    // The name alone decides: a later call with the same name but another codec, length or rate
    // gets the earlier file.
    if (std::filesystem::exists(path)) return path;
    Writer w(path);
    const int track = w.addAudio(codec, rate);
    w.open();
    writeSine(w, track, ms);
    w.finish();
    return path;
}

std::string video(const std::string& name, int frames, int fps, bool withAudio, int width, int height) {
    const std::string path = pathOf(name);
    if (std::filesystem::exists(path)) return path;
    Writer w(path);
    const int picture = w.addVideo(fps, width, height);
    const int sound = withAudio ? w.addAudio("aac", 44100) : -1;
    w.open();
    writeGreys(w, picture, frames);
    // The sound lasts as long as the pictures: 50 frames at 25 fps make 2000 ms.
    if (withAudio) writeSine(w, sound, 1000.0 * frames / fps);
    w.finish();
    return path;
}

std::string wav(const std::string& name, uint32_t rate, uint16_t channels, uint32_t dataBytes) {
    std::string bytes;
    // Writes the lowest byte first, as WAV requires: 44100 in 4 bytes becomes 44 AC 00 00.
    const auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
    };
    bytes += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header follow them, then
    // the samples.
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    // Bytes per second, at 2 bytes a sample: 44100 Hz in stereo gives 176400.
    put(uint64_t(rate) * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    // Zero samples, so the file is silent.
    bytes.append(dataBytes, '\0');
    const std::string path = pathOf(name);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Video luma runs from 16 to 235 and is stretched to 0 to 255 for display. Frame 0 has luma 40 and
// comes out as 28, frame 5 has 100 and comes out as 98.
int videoGrey(int frame) { return int(std::lround((lumaOf(frame) - 16) * 255.0 / 219.0)); }

std::string garbage(const std::string& name, int bytes) {
    const std::string path = pathOf(name);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 noise(7);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < bytes; ++i) out.put(char(noise() & 0xFF));
    return path;
}

}  // namespace rt::test
