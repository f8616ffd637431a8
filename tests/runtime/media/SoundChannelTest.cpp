/*
 * Plays PCM tones on the virtual-clock device and checks the position a channel reports, when it
 * completes and what cuts it off. A test first loads its tones by pumping posted work, which
 * leaves the clock where it is, then starts a channel and moves the clock by hand. Completions go
 * into the shared log with their clock time, so one comparison covers their number, order and
 * moment.
 */
#include "runtime/media/SoundChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundMixer.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/media/MediaTestSupport.h"

namespace rt {
namespace {

// Channels on the virtual-clock device: positions and completions land on exact times.
class SoundChannelTest : public test::MediaTest {
protected:
    // The file name holds only the length in whole milliseconds, so two calls with the same length
    // use the same file.
    std::shared_ptr<Sound> sound(double ms) {
        auto sound = std::make_shared<Sound>(test::tone("pcm" + std::to_string(int(ms)) + ".wav", "pcm_s16le", ms));
        EXPECT_TRUE(test::pumpUntil([&] { return sound->loaded(); }));
        return sound;
    }
    // Logs "<name>@<time>" when the channel completes.
    void watch(const std::shared_ptr<SoundChannel>& channel, const std::string& name) {
        // The time is cut to a whole number, so a completion at 700 is logged as "page@700".
        channel->addEventListener(SoundChannel::SOUND_COMPLETE,
                                  [this, name](Event&) { log.push_back(name + "@" + std::to_string(int(s.now()))); });
    }

    std::vector<std::string> log;
};

TEST_F(SoundChannelTest, PositionFollowsTheClockAndTheChannelCompletesAtItsEnd) {
    auto second = sound(1000);
    s.advance(37.5);  // a start off the millisecond grid
    auto channel = second->play();
    watch(channel, "tone");
    // Positions count from the start at 37.5, so at time 100 the channel is 62.5 ms in. The
    // tolerance of 0.03 ms is a little more than one frame at 44.1 kHz (about 0.023 ms), because a
    // position may fall between two frames.
    const std::vector<std::pair<double, double>> positions{
        {37.5, 0}, {38, 0.5}, {100, 62.5}, {537.5, 500}, {1036, 998.5}, {1037.4, 999.9},
    };
    for (const auto& [time, position] : positions) {
        advanceTo(time);
        EXPECT_NEAR(channel->position(), position, 0.03) << "at " << time;
        EXPECT_TRUE(log.empty()) << "at " << time;
    }
    EXPECT_TRUE(channel->playing());
    advanceTo(1038);  // the first whole millisecond after the last frame
    EXPECT_EQ(log, std::vector<std::string>{"tone@1038"});
    EXPECT_FALSE(channel->playing());
    EXPECT_NEAR(channel->position(), 1000, 0.03);
    // Running on well past the end shows that the completion comes once and that the mixer has let
    // go of the channel.
    advanceTo(3000);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(SoundMixer::instance().channelCount(), 0u);
}

TEST_F(SoundChannelTest, TwoChannelsPlayAtOnceEachOnItsOwnTime) {
    auto background = sound(1000)->play();
    watch(background, "background");
    s.advance(200);
    auto page = sound(500)->play();
    watch(page, "page");
    EXPECT_EQ(SoundMixer::instance().channelCount(), 2u);
    s.advance(300);
    // Both times are whole numbers of frames at 44.1 kHz (500 ms is 22050, 300 ms is 13230), so an
    // exact comparison holds here.
    EXPECT_DOUBLE_EQ(background->position(), 500);
    EXPECT_DOUBLE_EQ(page->position(), 300);
    s.advance(1000);
    // The page starts at 200 and lasts 500 ms, so it ends at 700, ahead of the background that
    // began before it.
    EXPECT_EQ(log, (std::vector<std::string>{"page@700", "background@1000"}));
}

TEST_F(SoundChannelTest, StopBeforeTheEndKeepsThePositionAndNeverCompletes) {
    auto channel = sound(1000)->play();
    watch(channel, "tone");
    s.advance(400);
    channel->stop();
    EXPECT_FALSE(channel->playing());
    s.advance(2000);
    EXPECT_TRUE(log.empty());
    EXPECT_DOUBLE_EQ(channel->position(), 400);
    channel->stop();  // a second stop does nothing
    EXPECT_EQ(SoundMixer::instance().channelCount(), 0u);
}

TEST_F(SoundChannelTest, StartPositionsAreCleanedBeforePlaybackAndAStartPastTheEndCompletesAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start;
        double positionAtStart;
        std::string completion;  // "tone@<time>"; the play happens at t = 0
    };
    // NaN and negative starts become 0 and the whole tone plays. A start at 600 leaves 400 ms. A
    // start at or past the end is held at 1000 with nothing left to play, so it completes at time
    // 0.
    const std::vector<Case> cases{
        {nan, 0, "tone@1000"},  {-250, 0, "tone@1000"},  {-inf, 0, "tone@1000"},
        {600, 600, "tone@400"}, {1000, 1000, "tone@0"}, {4000, 1000, "tone@0"},
        {inf, 1000, "tone@0"},
    };
    auto tone = sound(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Each case needs the clock back at 0, since the expected completion times count from
        // there.
        s.reset();
        log.clear();
        auto channel = tone->play(c.start);
        watch(channel, "tone");
        EXPECT_DOUBLE_EQ(channel->position(), c.positionAtStart);
        EXPECT_TRUE(log.empty());  // never inside play()
        s.advance(2000);
        EXPECT_EQ(log, std::vector<std::string>{c.completion});
    }
}

TEST_F(SoundChannelTest, LoopsPlayAgainFromTheStartAndPositionCountsWithinThePass) {
    // The first pass begins at 250 and lasts 750 ms, then two full loops follow: 750 + 1000 + 1000
    // = 2750. Only the first pass uses the start position.
    auto channel = sound(1000)->play(250, 2);
    watch(channel, "tone");
    // At 750 and 1750 a pass has just ended, and the position reads 1000, the end of that pass,
    // not 0 of the next one.
    const std::vector<std::pair<double, double>> positions{{500, 750}, {750, 1000}, {1000, 250}, {1750, 1000},
                                                           {2000, 250}};
    for (const auto& [time, position] : positions) {
        advanceTo(time);
        EXPECT_NEAR(channel->position(), position, 0.03) << "at " << time;
    }
    advanceTo(3000);
    EXPECT_EQ(log, std::vector<std::string>{"tone@2750"});
}

TEST_F(SoundChannelTest, ALoopStartedBeforeTheLengthIsKnownStillCountsWithinThePass) {
    auto early = std::make_shared<Sound>(test::tone("pcm-early.wav", "pcm_s16le", 1000));
    auto channel = early->play(0, 1);  // the file is still being checked
    ASSERT_TRUE(channel);
    advanceTo(1500);
    // At 1500 the second pass is 500 ms old; a position counted over both passes would read 1500.
    EXPECT_NEAR(channel->position(), 500, 0.03);
}

TEST_F(SoundChannelTest, AChannelNobodyHoldsPlaysOnAndCompletes) {
    bool ended = false;
    // Both the sound and the channel are temporaries here, so the test's last references are gone
    // once this statement ends, before the clock moves.
    sound(300)->play()->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) { ended = true; });
    s.advance(300);
    EXPECT_TRUE(ended);
}

TEST_F(SoundChannelTest, ACompletionListenerCanStartTheNextSound) {
    // Both tones are loaded before the first one plays, so the listener can start the second
    // without waiting: 300 + 500 gives 800.
    auto first = sound(300);
    auto next = sound(500);
    auto channel = first->play();
    watch(channel, "first");
    std::shared_ptr<SoundChannel> following;
    channel->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) {
        following = next->play();
        watch(following, "next");
    });
    s.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"first@300", "next@800"}));
}

TEST_F(SoundChannelTest, ReplacingTheBackendStopsEveryChannelWithoutCompletion) {
    auto channel = sound(1000)->play();
    watch(channel, "tone");
    s.advance(100);
    // Replacing the device counts as a stop, not as an end: the position stays at 100 and no
    // completion follows, even after the tone's full length has passed.
    SoundMixer::instance().setBackend(std::make_unique<NullAudioBackend>());
    EXPECT_FALSE(channel->playing());
    s.advance(2000);
    EXPECT_TRUE(log.empty());
    EXPECT_DOUBLE_EQ(channel->position(), 100);
}

}  // namespace
}  // namespace rt
