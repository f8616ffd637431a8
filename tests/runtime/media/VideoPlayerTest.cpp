/*
 * Drives a VideoPlayer through loading, playing, pausing, seeking and failing, with time moved by
 * hand. Each frame of the test video has its own grey, so frameShown() can tell from a single
 * pixel which frame is on show. Events land in the shared log with their clock time. opened()
 * waits for the ready event and then clears the log, so its callers begin at time 0 with a player
 * that is ready but not playing.
 */
#include "runtime/media/VideoPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/media/SoundMixer.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/media/MediaTestSupport.h"

namespace rt {
namespace {

// The fixture: 16 frames at 10 fps (frame i from i * 100 ms, 1600 ms in all), frame i a grey of its own.
class VideoPlayerTest : public test::MediaTest {
protected:
    static constexpr int kFrames = 16;

    std::shared_ptr<VideoPlayer> opened(bool withAudio = false) {
        auto player = watched();
        player->load(test::video(withAudio ? "grey-audio.mp4" : "grey.mp4", kFrames, 10, withAudio));
        EXPECT_TRUE(test::pumpUntil([&] { return !log.empty(); }));
        // Pumping does not move the clock, so loading takes no virtual time and ready is logged at
        // 0. An error would show up here as "ioError@0".
        EXPECT_EQ(log, std::vector<std::string>{"ready@0"});
        log.clear();
        return player;
    }
    // The three event types share one log, so comparing the whole log also catches an event that
    // should not have come.
    std::shared_ptr<VideoPlayer> watched() {
        auto player = std::make_shared<VideoPlayer>();
        for (const char* type : {VideoPlayer::READY, Event::COMPLETE, IOErrorEvent::IO_ERROR})
            player->addEventListener(type, [this](Event& e) { log.push_back(e.type() + "@" + std::to_string(int(s.now()))); });
        return player;
    }
    // The index of the frame on show, read from its grey level; -1 when it matches none.
    static int frameShown(const VideoPlayer& player) {
        // The frames are flat, so one pixel away from the edges is enough.
        const uint32_t rgb = player.bitmapData()->getPixel(20, 20);
        // Red is shifted down without a mask, so this counts on getPixel() leaving the top byte at
        // zero.
        const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
        for (int i = 0; i < kFrames; ++i) {
            const int grey = test::videoGrey(i);
            // Lossy coding may shift a level a little, hence the margin of 4 on each colour. The
            // first match wins, so the greys of two frames must be more than 8 apart to be told
            // apart reliably.
            if (std::abs(r - grey) <= 4 && std::abs(g - grey) <= 4 && std::abs(b - grey) <= 4) return i;
        }
        return -1;
    }

    std::vector<std::string> log;
};

TEST_F(VideoPlayerTest, ReadyGivesTheSizeTheDurationAndTheFirstFrame) {
    auto player = opened();
    EXPECT_TRUE(player->ready());
    EXPECT_EQ(player->videoWidth(), test::kVideoWidth);
    EXPECT_EQ(player->videoHeight(), test::kVideoHeight);
    // With no size set by the caller, the display size is that of the video.
    EXPECT_DOUBLE_EQ(player->width(), test::kVideoWidth);
    EXPECT_DOUBLE_EQ(player->height(), test::kVideoHeight);
    EXPECT_NEAR(player->duration(), 1600, 1);
    EXPECT_EQ(frameShown(*player), 0);
    EXPECT_FALSE(player->playing());
    s.advance(1000);
    EXPECT_EQ(frameShown(*player), 0);  // not playing: nothing moves
}

TEST_F(VideoPlayerTest, FramesFollowTheClockAndTheEndCompletes) {
    auto player = opened();
    player->play();
    // Frames are picked at each frame of the 30 fps loop: 133.3 for 150, 333.3 for 350, ...
    const std::vector<std::pair<double, int>> shown{{50, 0},   {150, 1},  {350, 3},   {1000, 10},
                                                    {1210, 12}, {1499, 14}, {1599, 15}};
    for (const auto& [time, frame] : shown) {
        advanceTo(time);
        EXPECT_EQ(frameShown(*player), frame) << "at " << time;
        // The time follows the clock exactly, while the picture changes only on the loop's frames:
        // at 1499 the time is 1499, but the picture was picked at 1466.7 and is frame 14.
        EXPECT_NEAR(player->time(), time, 1e-6);
    }
    EXPECT_TRUE(log.empty());
    // The end comes at 1600, 100 ms after the last frame began. That frame stays on show and the
    // time stops at the duration.
    advanceTo(1600);
    EXPECT_EQ(log, std::vector<std::string>{"complete@1600"});
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(frameShown(*player), 15);
    EXPECT_DOUBLE_EQ(player->time(), 1600);
    advanceTo(3000);
    EXPECT_EQ(log.size(), 1u);

    player->play();  // at the end: from the start again
    EXPECT_EQ(frameShown(*player), 0);
    // The last loop frame before 450 falls 433.3 ms into the new run, which gives frame 4.
    s.advance(450);
    EXPECT_EQ(frameShown(*player), 4);
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndTheTime) {
    auto player = opened();
    player->play();
    s.advance(350);
    player->pause();
    // The second spent paused must not count: playback goes on from 350, so 400 ms later the time
    // is 750 and not 1750.
    s.advance(1000);
    EXPECT_EQ(frameShown(*player), 3);
    EXPECT_DOUBLE_EQ(player->time(), 350);
    player->play();
    s.advance(400);  // the loop's frame at 1733.3 is 383.3 into the run: time 733.3
    EXPECT_EQ(frameShown(*player), 7);
    EXPECT_NEAR(player->time(), 750, 1e-6);
}

TEST_F(VideoPlayerTest, SeekShowsTheFrameAtOnceAndPlaysOnFromThere) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto player = opened();
    // The targets jump both ways, so the player also has to go back to earlier frames. A negative
    // target or NaN means the start, one past the end shows the last frame, and 250 falls within
    // frame 2, which covers 200 to 300.
    const std::vector<std::pair<double, int>> seeks{{700, 7}, {250, 2}, {1550, 15}, {-40, 0}, {nan, 0},
                                                    {99999, 15}, {1300, 13}};
    for (const auto& [to, frame] : seeks) {  // paused; 250 and 1300 are past a key frame
        player->seek(to);
        EXPECT_EQ(frameShown(*player), frame) << "seek to " << to;
    }
    player->play();
    // The last seek left the player at 1300, so 200 ms later it is at 1500, where frame 15 begins.
    s.advance(200);
    EXPECT_EQ(frameShown(*player), 15);
    player->seek(500);  // while playing
    EXPECT_EQ(frameShown(*player), 5);
    // From 500 this reaches 800, short of the end, so the log stays empty.
    s.advance(300);
    EXPECT_EQ(frameShown(*player), 8);
    EXPECT_TRUE(log.empty());
}

TEST_F(VideoPlayerTest, StopGoesBackToTheFirstFrame) {
    auto player = opened();
    player->play();
    s.advance(800);
    // Unlike pause(), stop() also goes back to the start, in the picture as well as in the time.
    player->stop();
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(frameShown(*player), 0);
    EXPECT_DOUBLE_EQ(player->time(), 0);
}

TEST_F(VideoPlayerTest, PlayBeforeReadyStartsOnceReady) {
    auto player = watched();
    player->setWidth(128);  // no size yet: kept for later
    player->load(test::video("grey.mp4", kFrames, 10, false));
    // The request is remembered until the file is ready. The clock stands still meanwhile, so
    // playback starts at time 0.
    player->play();
    ASSERT_TRUE(test::pumpUntil([&] { return player->ready(); }));
    EXPECT_TRUE(player->playing());
    // A width set before loading outlives it, and the height still comes from the video: each side
    // is settled by itself.
    EXPECT_DOUBLE_EQ(player->width(), 128);
    EXPECT_DOUBLE_EQ(player->height(), test::kVideoHeight);
    // The last loop frame before 250 is at 233.3, hence frame 2.
    s.advance(250);
    EXPECT_EQ(frameShown(*player), 2);
}

TEST_F(VideoPlayerTest, TheSoundTrackPlaysAsAMixerChannelWhileTheVideoPlays) {
    SoundMixer& mixer = SoundMixer::instance();
    auto player = opened(true);
    // A video with sound takes up a mixer channel only while it plays: none when ready, none when
    // paused.
    EXPECT_EQ(mixer.channelCount(), 0u);
    player->play();
    EXPECT_EQ(mixer.channelCount(), 1u);
    s.advance(300);
    player->pause();
    EXPECT_EQ(mixer.channelCount(), 0u);
    // Set while paused, when the video has no channel in the mixer.
    player->setVolume(0.5);
    player->play();
    EXPECT_EQ(mixer.channelCount(), 1u);
    // A seek during playback must leave one channel, not add a second beside the old one.
    player->seek(1200);
    EXPECT_EQ(mixer.channelCount(), 1u);
    // The clock stood at 300 during the pause and the seek, and 400 ms of video remain after 1200,
    // so the end is logged at 700.
    s.advance(400);  // the video's end stops its sound with it
    EXPECT_EQ(log, std::vector<std::string>{"complete@700"});
    EXPECT_EQ(mixer.channelCount(), 0u);
}

TEST_F(VideoPlayerTest, FilesThatAreNotVideosGiveIoError) {
    const std::string whole = test::video("cut.mp4", kFrames, 10, false);
    const std::string cut = test::mediaDir() + "/cut-short.mp4";
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    // Half of a valid file still begins like a video, so this case tests more than noise does.
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    // The Ogg file is a valid sound, but it has no picture to show.
    for (const std::string& path : {test::garbage("noise.mp4", 50000), test::mediaDir() + "/missing.mp4",
                                    test::tone("sound-only.ogg", "libvorbis", 300), cut}) {
        SCOPED_TRACE(path);
        s.reset();
        log.clear();
        auto player = watched();
        player->load(path);
        ASSERT_TRUE(test::pumpUntil([&] { return !log.empty(); }));
        EXPECT_EQ(log, std::vector<std::string>{"ioError@0"});
        EXPECT_FALSE(player->ready());
        // After a failed load these calls have no effect, and play() is not kept waiting as it is
        // while a load is under way.
        player->play();
        player->seek(100);
        s.advance(100);
        EXPECT_FALSE(player->playing());
    }
}

TEST_F(VideoPlayerTest, AVideoTooLargeForABitmapGivesIoError) {
    // One pixel over the bitmap limit, each side within it.
    const std::string path = test::video("huge.mp4", 1, 10, false, 4096, 4096);
    auto player = watched();
    std::string reason;
    // The log keeps only the type and time, so a second listener picks up the text. The cast
    // relies on IO_ERROR being sent as an IOErrorEvent.
    player->addEventListener(IOErrorEvent::IO_ERROR, [&](Event& e) { reason = static_cast<IOErrorEvent&>(e).text(); });
    player->load(path);
    ASSERT_TRUE(test::pumpUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"ioError@0"});
    // The reason must give both the size and the file name, so that the refused video can be
    // found.
    EXPECT_NE(std::string::npos, reason.find("4096 x 4096")) << reason;
    EXPECT_NE(std::string::npos, reason.find("huge.mp4")) << reason;
    EXPECT_FALSE(player->ready());
}

}  // namespace
}  // namespace rt
