/*
 * Writes a tone and video clips to disk and opens them with the runtime's own decoder, so the
 * checks rest on what a player would get rather than on the file's bytes. Decoder loops run until
 * next returns null, and the measured totals are compared with the pitch, length and size asked
 * for.
 */
#include "app/publish/MediaWriter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "runtime/media/MediaDecoder.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

TEST(MediaWriter, ToneIsASineOfTheAskedPitchAndLength) {
    const test::Scratch scratch;
    MediaWriter::writeTone(scratch / "a/tone.wav", 440, 1.5);
    rt::MediaDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open((scratch / "a/tone.wav").string(), rt::MediaKind::Audio, error)) << error;
    // The loop below reads the samples as int16_t, so any other format has to stop the test here.
    ASSERT_EQ(decoder.codec()->sample_fmt, AV_SAMPLE_FMT_S16);
    const int rate = decoder.codec()->sample_rate;
    int64_t samples = 0, crossings = 0, peak = 0;
    int previous = 0;
    while (AVFrame* frame = decoder.next()) {
        const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
        for (int i = 0; i < frame->nb_samples; ++i, ++samples) {
            // Counts sign changes, with zero taken as positive. A sine changes sign twice per
            // period.
            if ((previous < 0) != (data[i] < 0)) ++crossings;
            previous = data[i];
            peak = std::max<int64_t>(peak, std::abs(int(data[i])));
        }
    }
    EXPECT_NEAR(double(samples) / rate, 1.5, 0.001);
    // 440 periods a second for 1.5 s make 660 periods and about 1320 crossings; half of that over
    // 1.5 s is 440 again.
    EXPECT_NEAR(double(crossings) / 2 / 1.5, 440, 5);
    EXPECT_NEAR(peak / 32767.0, 0.4, 0.01);
}

TEST(MediaWriter, ClipDecodesAtItsSizeAndLengthAndIsTheSameEachTime) {
    const test::Scratch scratch;
    MediaWriter::writeClip(scratch / "one.flv", 320, 240, 2);
    MediaWriter::writeClip(scratch / "two.flv", 320, 240, 2);
    // Equal byte for byte, so nothing that varies between runs may get into the file.
    EXPECT_EQ(FileIO::read(scratch / "one.flv"), FileIO::read(scratch / "two.flv"));
    rt::MediaDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open((scratch / "one.flv").string(), rt::MediaKind::Video, error)) << error;
    EXPECT_EQ(decoder.codec()->width, 320);
    EXPECT_EQ(decoder.codec()->height, 240);
    int frames = 0;
    double lastMs = 0;
    while (AVFrame* frame = decoder.next()) {
        ++frames;
        lastMs = decoder.frameTimeMs(frame);
    }
    EXPECT_EQ(frames, 30);
    // Two seconds at 15 frames a second are 30 frames, and the last one starts after 29 of them,
    // at about 1933 ms.
    EXPECT_NEAR(lastMs, 29 * 1000.0 / 15, 1);
}

TEST(MediaWriter, RefusesClipSizesTheEncoderCannotTake) {
    const test::Scratch scratch;
    EXPECT_THROW(MediaWriter::writeClip(scratch / "odd.flv", 321, 240, 1), std::runtime_error);
    EXPECT_THROW(MediaWriter::writeClip(scratch / "tiny.flv", 8, 8, 1), std::runtime_error);
}

}  // namespace
}  // namespace publish
