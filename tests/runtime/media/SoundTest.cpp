/*
 * Loads sound files of several formats, along with broken and absurd ones, and checks the event,
 * length and playback that follow. watched() makes a Sound whose listeners write to the shared
 * outcome and errorText, and loaded() starts a load and pumps posted work until an outcome is
 * there. A test that loads more than once through loaded() must clear outcome before each load, or
 * the wait ends at once on the old entry.
 */
#include "runtime/media/Sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/media/SoundChannel.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/media/MediaTestSupport.h"

namespace rt {
namespace {

class SoundTest : public test::MediaTest {
protected:
    // A sound whose load outcome lands in `outcome`: "complete" or "ioError".
    std::shared_ptr<Sound> watched() {
        // The listeners are attached before any load begins, so an early reply cannot be missed.
        auto sound = std::make_shared<Sound>();
        sound->addEventListener(Event::COMPLETE, [this](Event&) { outcome.push_back("complete"); });
        sound->on<IOErrorEvent>(IOErrorEvent::IO_ERROR, [this](IOErrorEvent& e) {
            outcome.push_back("ioError");
            errorText = e.text();
        });
        return sound;
    }
    // Returns after the first outcome of either kind, so the caller still has to check which one
    // came.
    std::shared_ptr<Sound> loaded(const std::string& path) {
        auto sound = watched();
        sound->load(path);
        EXPECT_TRUE(test::pumpUntil([&] { return !outcome.empty(); })) << path;
        return sound;
    }

    std::vector<std::string> outcome;
    std::string errorText;
};

TEST_F(SoundTest, EncodedFilesLoadWithTheirLengthAndPlayThatLong) {
    struct Case {
        const char* name;
        const char* codec;
        double ms;
    };
    const std::vector<Case> cases{
        {"tone.ogg", "libvorbis", 1000}, {"tone.mp3", "libmp3lame", 1000}, {"tone.wav", "pcm_s16le", 1000},
        {"tone.flac", "flac", 750},      {"long.mp3", "libmp3lame", 2300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcome.clear();
        // With the clock back at 0, the completion time can be compared directly with the length
        // of the tone.
        s.reset();
        auto sound = loaded(test::tone(c.name, c.codec, c.ms));
        ASSERT_EQ(outcome, std::vector<std::string>{"complete"});
        EXPECT_TRUE(sound->loaded());
        // MP3 headers count the encoder's delay and padding; the length leaves them out.
        EXPECT_NEAR(sound->length(), c.ms, 3);

        auto channel = sound->play();
        // Stays at -1 when no completion comes, which then fails the comparison with the length.
        double endedAt = -1;
        channel->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) { endedAt = s.now(); });
        s.advance(c.ms + 100);
        EXPECT_NEAR(endedAt, c.ms, 5);  // Vorbis loses its first 128 samples to the decoder's start-up
    }
}

TEST_F(SoundTest, BrokenOrMissingFilesGiveIoErrorAndPlayNothing) {
    const std::string ogg = test::tone("whole.ogg", "libvorbis", 1000);
    const std::string truncated = test::mediaDir() + "/truncated.ogg";
    std::filesystem::copy_file(ogg, truncated, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(truncated, 300);  // past the first page, short of any audio
    const std::string empty = test::mediaDir() + "/empty.mp3";
    std::ofstream(empty).close();
    const std::string text = test::mediaDir() + "/text.mp3";
    std::ofstream(text) << "This is not a sound, whatever its name says.\n";

    // These fail at different points: no file at all, noise, an Ogg file cut off after its start,
    // an empty file, and plain text under a sound's extension. Each must give exactly one ioError
    // whose text names the path, and play() must return null, not a silent channel.
    for (const std::string& path : {test::mediaDir() + "/missing.ogg", test::garbage("noise.mp3", 20000),
                                    test::garbage("noise.ogg", 300), truncated, empty, text}) {
        SCOPED_TRACE(path);
        outcome.clear();
        auto sound = loaded(path);
        EXPECT_EQ(outcome, std::vector<std::string>{"ioError"});
        EXPECT_NE(errorText.find(path), std::string::npos) << errorText;
        EXPECT_FALSE(sound->loaded());
        EXPECT_EQ(sound->play(), nullptr);
    }
}

// A tiny header may claim a rate or a channel count that would cost the resampler seconds and
// gigabytes; such files are refused before any resampling, with the number in the reason.
TEST_F(SoundTest, AHeaderClaimingAnAbsurdRateOrChannelCountIsRefused) {
    struct Case {
        uint32_t rate;
        uint16_t channels;
        const char* reason;  // empty: the sound loads
    };
    // Rates are refused at both extremes, 1 Hz as well as 2000000000 Hz. The last case is an
    // ordinary header: 4000 bytes of 16-bit stereo at 8000 Hz are 1000 frames, or 125 ms, and it
    // must still load.
    const Case cases[] = {
        {2000000000, 1, "sample rate 2000000000"},
        {1000000000, 1, "sample rate 1000000000"},
        {200000000, 2, "sample rate 200000000"},
        {1, 1, "sample rate 1"},
        {44100, 33, "33 channels"},
        {8000, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        outcome.clear();
        // The claimed numbers are part of the name, so each case gets a file of its own.
        const std::string path =
            test::wav("claims-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".wav", c.rate, c.channels, 4000);
        auto sound = loaded(path);
        if (!*c.reason) {
            EXPECT_EQ(outcome, std::vector<std::string>{"complete"}) << errorText;
            continue;
        }
        EXPECT_EQ(outcome, std::vector<std::string>{"ioError"});
        EXPECT_NE(errorText.find(c.reason), std::string::npos) << errorText;
        EXPECT_NE(errorText.find(path), std::string::npos) << errorText;
    }
}

TEST_F(SoundTest, PlaysWhileTheFileIsStillBeingChecked) {
    auto sound = watched();
    sound->load(test::tone("early.wav", "pcm_s16le", 400));
    // Unlike a sound that was never loaded, one whose load is still under way gives a channel.
    auto channel = sound->play();  // before COMPLETE: the length is not known yet
    ASSERT_NE(channel, nullptr);
    bool ended = false;
    channel->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) { ended = true; });
    s.advance(200);
    EXPECT_DOUBLE_EQ(channel->position(), 200);
    s.advance(200);
    EXPECT_TRUE(ended);
    // The load replies in real time while the clock above is virtual, so the tone can be played
    // out before COMPLETE arrives; the outcome needs its own wait.
    ASSERT_TRUE(test::pumpUntil([&] { return !outcome.empty(); }));
    EXPECT_EQ(outcome, std::vector<std::string>{"complete"});
}

TEST_F(SoundTest, ANewLoadDropsTheEventsOfTheOneBefore) {
    auto sound = watched();
    sound->load(test::mediaDir() + "/missing.wav");
    // The second load starts with no pumping in between, so no reply of the first has been handled
    // yet. Its missing file would add an "ioError" to the outcome if its events were still
    // delivered.
    sound->load(test::tone("second.wav", "pcm_s16le", 300));
    ASSERT_TRUE(test::pumpUntil([&] { return !outcome.empty(); }));
    // The condition is never true, so this pumps for the full 0.2 s and its false result is
    // expected. Without it, an ioError arriving after the "complete" would go unnoticed.
    test::pumpUntil([] { return false; }, 0.2);  // room for a late reply of the first load
    EXPECT_EQ(outcome, std::vector<std::string>{"complete"});
    EXPECT_NEAR(sound->length(), 300, 1);
}

TEST_F(SoundTest, WithoutALoadThereIsNothingToPlay) {
    Sound sound;
    // No file was ever given, so play() returns null and the length is 0; neither call needs a
    // load first.
    EXPECT_EQ(sound.play(), nullptr);
    EXPECT_EQ(sound.length(), 0);
}

}  // namespace
}  // namespace rt
