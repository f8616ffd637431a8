/*
 * Checks the samples that the mixer produces against the sine that the tone file holds. The device
 * used here never asks for sound, so the mix moves on only when a test calls render(), directly or
 * through pull(). The output is interleaved stereo, with the left side of frame i at out[2 * i]
 * and the right side just after it. Ended channels are reported in a separate step,
 * deliverEnded().
 */
#include "runtime/media/SoundMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/media/Sound.h"
#include "runtime/media/SoundChannel.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/media/MediaTestSupport.h"

namespace rt {
namespace {

// A device that the test pulls by hand.
class ManualBackend : public AudioBackend {
public:
    bool start(SoundMixer& /*mixer*/, std::string& /*error*/) override { return true; }
    void stop() override {}
    // This is the rate of the tone file too, so frame i of the mix lines up with sample i of the
    // tone and can be compared with sine(i).
    int sampleRate() const override { return 44100; }
};

class SoundMixerTest : public test::MediaTest {
protected:
    void SetUp() override {
        // The base class installs its own device, so it has to run before ManualBackend is set, or
        // it would replace it.
        test::MediaTest::SetUp();
        mixer.setBackend(std::make_unique<ManualBackend>());
        tone = std::make_shared<Sound>(test::tone("mix.wav", "pcm_s16le", 1000));
        ASSERT_TRUE(test::pumpUntil([&] { return tone->loaded(); }));
    }
    // `frames` stereo frames of the mix, waiting for the decoders as the null device does.
    std::vector<float> pull(size_t frames) {
        std::vector<float> out(frames * 2);
        mixer.render(out.data(), frames, true);
        return out;
    }
    // The fixture's mono sine at frame i (as 16-bit PCM keeps it).
    static double sine(size_t i) { return 0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100); }

    SoundMixer& mixer = SoundMixer::instance();
    std::shared_ptr<Sound> tone;
};

TEST_F(SoundMixerTest, VolumeAndPanScaleEachSideAndChannelsAddUp) {
    struct Case {
        std::vector<SoundTransform> channels;
        double left, right;  // gain of the sine on each side
    };
    // Panning lowers only the far side: volume 0.8 with pan 0.5 gives 0.8 * (1 - 0.5) = 0.4 on the
    // left and the full 0.8 on the right. The pair of channels adds up to a gain of 1.5, which
    // peaks at 0.75 because the sine itself peaks at 0.5, so no clamping disturbs the sum. In the
    // last case {2, -3} acts as {1, -1}.
    const std::vector<Case> cases{
        {{{1, 0}}, 1, 1},          {{{0.5, 0}}, 0.5, 0.5},      {{{1, -1}}, 1, 0},
        {{{1, 1}}, 0, 1},          {{{0.8, 0.5}}, 0.4, 0.8},    {{{1, 0}, {0.5, 0}}, 1.5, 1.5},
        {{{2, -3}}, 1, 0},  // out of range: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.left) + "/" + testing::PrintToString(c.right));
        for (const SoundTransform& t : c.channels) tone->play(0, 0, t);
        const std::vector<float> out = pull(2000);
        double worst = 0;
        for (size_t i = 0; i < 2000; ++i) {
            worst = std::max(worst, std::abs(out[2 * i] - c.left * sine(i)));
            worst = std::max(worst, std::abs(out[2 * i + 1] - c.right * sine(i)));
        }
        EXPECT_LT(worst, 1e-3);
        // Channels left playing would be added to the mix of the next case.
        mixer.stopAll();
    }
}

TEST_F(SoundMixerTest, TheMixIsClampedToFullScale) {
    for (int i = 0; i < 3; ++i) tone->play();
    const std::vector<float> out = pull(200);
    const size_t peak = 25;  // a quarter period of 440 Hz at 44.1 kHz: 1.5 unclamped
    EXPECT_FLOAT_EQ(out[2 * peak], 1.0f);
    // At frame 5 the sum is only about 0.46, so it must come through unchanged: clamping cuts
    // peaks and does not scale the whole mix.
    EXPECT_NEAR(out[2 * 5], 3 * sine(5), 1e-3);
}

TEST_F(SoundMixerTest, PositionCountsTheFramesMixedAndAChangedTransformAppliesToTheNextBlock) {
    auto channel = tone->play();
    EXPECT_DOUBLE_EQ(channel->position(), 0);
    pull(22050);
    EXPECT_DOUBLE_EQ(channel->position(), 500);
    channel->setSoundTransform({0.25, 0});
    const std::vector<float> out = pull(100);
    // 22050 frames were already mixed, so frame 10 of this block is sample 22060 of the tone.
    EXPECT_NEAR(out[2 * 10], 0.25 * sine(22060), 1e-3);
}

TEST_F(SoundMixerTest, APlayFromAPositionStartsAtThatSampleAndALoopAtTheFirst) {
    for (double start : {500.0, 123.4, 999.0}) {
        SCOPED_TRACE(start);
        // A start between two samples goes to the nearest one: 123.4 ms * 44.1 is 5441.94, so
        // playback begins at sample 5442.
        const auto first = size_t(std::llround(start * 44.1));
        tone->play(start, 1);
        const size_t rest = 44100 - first;
        // The extra 300 frames put the join between the passes inside one block. From 999 ms only
        // 44 frames remain before the loop begins.
        const std::vector<float> out = pull(rest + 300);
        double worst = 0;
        for (size_t i = 0; i < rest + 300; ++i) {
            const double expected = i < rest ? sine(first + i) : sine(i - rest);  // then the loop from 0
            worst = std::max({worst, std::abs(out[2 * i] - expected), std::abs(out[2 * i + 1] - expected)});
        }
        EXPECT_LT(worst, 1e-3);
        mixer.stopAll();
    }
}

TEST_F(SoundMixerTest, AChannelEndsOnlyAfterItsLastFrameWasMixed) {
    auto channel = tone->play();
    bool ended = false;
    channel->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) { ended = true; });
    std::vector<float> out(44099 * 2);
    // One frame short of the tone's 44100, render() returns false, and it returns true once a
    // channel has run out. The listener is not called by render() but by deliverEnded(), whose
    // result is true here while the channel still plays and false when none is left.
    EXPECT_FALSE(mixer.render(out.data(), 44099, true));
    EXPECT_TRUE(mixer.deliverEnded());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(mixer.render(out.data(), 1, true));  // the last frame
    EXPECT_FALSE(mixer.deliverEnded());
    EXPECT_TRUE(ended);
    EXPECT_EQ(mixer.channelCount(), 0u);
}

}  // namespace
}  // namespace rt
