/*
 * Plays a one-second tone through Audio without a sound device and checks playback, events,
 * seeking, fading and synced targets. Two kinds of time are at work: playback follows the
 * scheduler's clock, which moves only when at() advances it, while files are read on a worker and
 * need the main loop pumped in real time by pumpUntil(). A test normally calls loadTone() first,
 * so the length is known and the clock has not moved, then steps the clock to exact moments. Heard
 * listens to the player and keeps what it sent, with time and payload.
 */
#include "library/Zentrik/Utils/Audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/animation/Tween.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/ProgressEvent.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundMixer.h"
#include "tests/library/Zentrik/Utils/WavFile.h"

namespace {

using zentrik::Audio;
using zentrik::DynamicEvent;

rt::Scheduler& clock() { return rt::Scheduler::instance(); }
size_t playingChannels() { return rt::SoundMixer::instance().channelCount(); }

// What the player dispatched, in order, with the time and payload of each.
struct Heard {
    struct Entry {
        std::string type;
        double at;
        rt::Value param;
    };
    // The listeners keep a pointer to this Heard, so it must stay in place and alive for as long
    // as the player can dispatch.
    void attach(Audio& audio) {
        for (const char* type : {Audio::SOUND_COMPLETE, Audio::LOAD_COMPLETE, Audio::LOAD_ERROR, Audio::PLAYING, Audio::PROGRESS})
            audio.addEventListener(type, [this](rt::Event& e) {
                auto* dynamic = dynamic_cast<DynamicEvent*>(&e);
                if (auto* p = dynamic_cast<rt::ProgressEvent*>(&e)) progressBytes = p->bytesTotal();
                // Events that are not a DynamicEvent are logged with an undefined payload.
                entries.push_back({e.type(), clock().now(), dynamic ? dynamic->param : rt::Value()});
                // The count has to be taken inside the listener: later it could no longer tell
                // whether the channel was released before or after the event.
                if (e.type() == Audio::SOUND_COMPLETE) channelsAtCompletion.push_back(playingChannels());
            });
    }
    int count(const std::string& type) const {
        return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.type == type; }));
    }
    // The pointer is null when there is no such entry, and it goes stale once another event is
    // logged, because the vector may move its entries.
    const Entry* first(const std::string& type) const {
        for (const Entry& e : entries)
            if (e.type == type) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
    std::vector<size_t> channelsAtCompletion;
    uint64_t progressBytes = 0;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the mixer are shared by the whole process, so each test starts them afresh
        // and can use absolute times from 0.
        clock().reset();
        rt::SoundMixer::instance().setBackend(std::make_unique<rt::NullAudioBackend>());
        // The process id keeps test processes running side by side out of each other's directory.
        dir = std::filesystem::temp_directory_path() / ("audio-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tone = (dir / "tone.wav").string();
        ASSERT_TRUE(zentrik::test::writeTone(tone, 1000));
        audio = std::make_unique<Audio>();
        heard.attach(*audio);
    }
    void TearDown() override {
        // The player goes first, while heard, which its listeners point to, still exists.
        audio.reset();
        // The lookup is static and may capture locals of the test that set it, so it must not
        // outlive that test.
        Audio::setSoundClasses({});
        rt::SoundMixer::instance().stopAll();
        rt::Tween::killAll();
        clock().reset();
        std::filesystem::remove_all(dir);
    }

    // The file is read on a worker: the main loop is pumped in real time, the clock standing still.
    bool pumpUntil(const std::function<bool()>& done) {
        // The deadline uses the real clock, since the scheduler's clock would never reach it while
        // a file is being read. Without it a load that never reports would hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock().waitForWork(5);
            clock().runPending();
        }
        return true;
    }
    // Streams the tone from `position` and waits until its length is known.
    void loadTone(double position = 0, bool loop = false, rt::Value data = {}) {
        // The count is compared with the one before, not with 1, because a test may load more than
        // once. A failed ASSERT_TRUE leaves only this helper; the test itself goes on.
        const int before = heard.count(Audio::LOAD_COMPLETE);
        audio->loadVoice(tone, position, loop, std::move(data));
        ASSERT_TRUE(pumpUntil([&] { return heard.count(Audio::LOAD_COMPLETE) > before; }));
    }
    // Takes an absolute time and steps by the difference, so the times within a test must rise.
    static void at(double t) { clock().advance(t - clock().now()); }

    std::filesystem::path dir;
    std::string tone;
    std::unique_ptr<Audio> audio;
    Heard heard;
};

TEST_F(AudioTest, StopResumeAndJumpDoNothingBeforeTheFirstPlay) {
    audio->stop();
    audio->resume();
    audio->jumpTo(0.5);
    audio->setVolume(0.2);
    EXPECT_EQ(playingChannels(), 0u);
    EXPECT_TRUE(std::isnan(audio->audioPosition()));
    // Time passes to show that none of the calls left a tick or a delayed event behind.
    at(100);
    EXPECT_TRUE(heard.entries.empty());
}

TEST_F(AudioTest, StreamPlaysAtOnceAndReportsItsLoadAndItsEndWithItsData) {
    const rt::Value item = rt::ValueObject{{"source", "tone.wav"}};
    audio->loadVoice(tone, 0, false, item);
    EXPECT_EQ(playingChannels(), 1u) << "it plays while the file is read";
    EXPECT_TRUE(audio->isBuffering());
    EXPECT_EQ(audio->getBytesLoaded(), 0u);
    EXPECT_TRUE(std::isnan(audio->audioLength()));
    // The clock stays at 0 during the load, so the end is still expected at 1000 ms.
    ASSERT_TRUE(pumpUntil([&] { return heard.count(Audio::LOAD_COMPLETE) == 1; }));

    ASSERT_GE(heard.entries.size(), 2u);
    EXPECT_EQ(heard.entries[0].type, Audio::PROGRESS);
    EXPECT_EQ(heard.entries[1].type, Audio::LOAD_COMPLETE);
    EXPECT_TRUE(heard.entries[1].param.strictEquals(item));
    EXPECT_EQ(heard.progressBytes, std::filesystem::file_size(tone));
    EXPECT_FALSE(audio->isBuffering());
    EXPECT_EQ(audio->getBytesTotal(), std::filesystem::file_size(tone));
    EXPECT_NEAR(audio->audioLength(), 1000, 1);

    at(999);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    at(1001);
    ASSERT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);
    EXPECT_NEAR(heard.first(Audio::SOUND_COMPLETE)->at, 1000, 1);
    EXPECT_TRUE(heard.first(Audio::SOUND_COMPLETE)->param.strictEquals(item));
}

TEST_F(AudioTest, TickDispatchesPlayingEveryTenMillisecondsWhileTheSoundPlays) {
    loadTone();
    // Ticks at 10, 20, 30, 40 and 50 make five; the next would come at 60.
    at(55);
    EXPECT_EQ(heard.count(Audio::PLAYING), 5);
    EXPECT_NEAR(heard.first(Audio::PLAYING)->at, 10, 1e-6);

    EXPECT_TRUE(audio->ticking());
    audio->stop();
    EXPECT_EQ(playingChannels(), 0u);
    EXPECT_FALSE(audio->ticking());
    at(300);
    EXPECT_EQ(heard.count(Audio::PLAYING), 5) << "the tick ends with the sound";

    // The tick starts anew with the resume at 300, so 310 and 320 bring the count to 7 by 325. The
    // sound has 945 ms left, which puts its end at 1245.
    audio->resume();
    EXPECT_NEAR(audio->audioPosition(), 55, 1);
    at(325);
    EXPECT_EQ(heard.count(Audio::PLAYING), 7);
    at(2000);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);
    const int playingAtEnd = heard.count(Audio::PLAYING);
    EXPECT_NEAR(playingAtEnd, 99, 1);  // ticks at 330 to 1240, the sound ending at 1245
    EXPECT_FALSE(audio->ticking());
    at(3000);
    EXPECT_EQ(heard.count(Audio::PLAYING), playingAtEnd) << "nothing plays after the end";
}

TEST_F(AudioTest, DisposalEndsTheTickAndTheSound) {
    loadTone();
    at(50);
    // heard outlives the player here, so an event sent after disposal would show as a new entry.
    audio.reset();
    EXPECT_EQ(playingChannels(), 0u);
    const size_t before = heard.entries.size();
    at(2000);
    EXPECT_EQ(heard.entries.size(), before);
}

TEST_F(AudioTest, SyncWritesTheShareOfTheLengthAndStopsAtAMissingEntry) {
    loadTone();
    auto knob = std::make_shared<rt::Sprite>();
    auto later = std::make_shared<rt::Sprite>();
    // The property runs from 100 to 300 with the share played: 100 + 0.5 * 200 = 200 at 500 ms,
    // and 250 at 750 ms.
    audio->sync(knob, "y", 100, 300);
    at(500);
    EXPECT_NEAR(knob->y(), 200, 0.5);

    auto gone = std::make_shared<rt::Sprite>();
    audio->sync(gone, "x");
    audio->sync(later, "x", 0, 10);
    // The sync list does not keep its targets alive: dropping this last reference leaves the gap.
    // The knob, added before it, is still written; "later", added after it, would otherwise be at
    // 7.5.
    gone.reset();
    at(750);
    EXPECT_NEAR(knob->y(), 250, 0.5);
    EXPECT_EQ(later->x(), 0) << "entries after a missing one are skipped";
}

TEST_F(AudioTest, SyncListNeverGrowsPastItsLimit) {
    loadTone();
    std::vector<std::shared_ptr<rt::Sprite>> targets;
    for (int i = 0; i < 1000; ++i) {
        // The vector keeps the targets alive, since a missing one would end the pass before the
        // last entries were reached.
        targets.push_back(std::make_shared<rt::Sprite>());
        audio->sync(targets.back(), "x", 0, 1000);
    }
    at(200);
    EXPECT_NEAR(targets[0]->x(), 200, 0.5);
    EXPECT_NEAR(targets[997]->x(), 200, 0.5);
    EXPECT_EQ(targets[998]->x(), 0) << "the 1000th entry replaced the 999th";
    EXPECT_NEAR(targets[999]->x(), 200, 0.5);
}

TEST_F(AudioTest, StopSyncPausesPlayingAndTheEndRatioUntilTheNextSync) {
    loadTone();
    // The end ratio is checked by the tick, so with the tick paused the sound runs on past 200 ms.
    audio->endAt(0.2);
    audio->stopSync();
    at(500);
    EXPECT_EQ(heard.count(Audio::PLAYING), 0);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    EXPECT_EQ(playingChannels(), 1u);
    // The sprite is gone at the end of this statement; it is the call itself that starts the tick
    // again.
    audio->sync(std::make_shared<rt::Sprite>(), "x");
    at(510);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1) << "the end ratio, passed long ago, is seen at the next tick";
}

TEST_F(AudioTest, EndRatioStopsPlaybackBeforeCompletionIsReported) {
    loadTone();
    audio->endAt(0.3);
    at(299);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    // 0.3 of 1000 ms falls exactly on a tick, so the end is seen at 300 and not later.
    at(300);
    ASSERT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);
    EXPECT_EQ(heard.channelsAtCompletion, std::vector<size_t>{0}) << "the sound no longer plays when its end is reported";
    EXPECT_FALSE(audio->ticking());
    // Runs past the tone's natural end to show that the completion is not reported a second time.
    at(2000);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);
    EXPECT_NEAR(audio->audioPosition(), 300, 1);
}

TEST_F(AudioTest, JumpKeepsTheEndRatioAndAPlayClearsIt) {
    loadTone();
    audio->endAt(0.8);
    at(100);
    audio->jumpTo(0.5);
    EXPECT_NEAR(audio->audioPosition(), 500, 1);
    // From 500 to the end ratio at 800 there are 300 ms left, and the jump was at 100, so the end
    // comes at 400.
    at(399);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    at(400);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);

    // Had the new play kept this ratio, it would have ended 100 ms in, at 500. It starts at 400
    // and runs its full length to 1400.
    audio->endAt(0.1);
    loadTone();
    at(1000);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1);
    at(1401);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 2) << "played to its end";
}

TEST_F(AudioTest, HeldBackCompletionIsDroppedNotDeliveredLater) {
    loadTone();
    audio->disableGoToNext();
    // The tone ends at 1000 while completions are held back; enabling them at 1500 must not bring
    // that one back.
    at(1500);
    audio->enableGoToNext();
    at(3000);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    EXPECT_EQ(playingChannels(), 0u);
}

TEST_F(AudioTest, UnknownLengthNeverReachesPlayback) {
    audio->loadVoice(tone);
    // The main loop has not been pumped since the load began, so the length is still unknown here,
    // however fast the worker is.
    audio->stop();
    audio->resume();  // the file is still being read: L is NaN
    EXPECT_EQ(playingChannels(), 0u);
    audio->jumpTo(0.5);
    EXPECT_EQ(playingChannels(), 0u) << "the channel stays stopped while nothing is known";
    EXPECT_FALSE(audio->ticking());

    ASSERT_TRUE(pumpUntil([&] { return heard.count(Audio::LOAD_COMPLETE) == 1; }));
    audio->jumpTo(0.5);
    // The jump went to 500 at time 0, so the position is now 600. The NaN jump stops the sound but
    // keeps that position.
    at(100);
    audio->jumpTo(NAN);
    EXPECT_EQ(playingChannels(), 0u) << "a NaN jump does not restart from 0";
    EXPECT_NEAR(audio->audioPosition(), 600, 1);
    const int playing = heard.count(Audio::PLAYING);
    at(200);
    EXPECT_EQ(heard.count(Audio::PLAYING), playing);
    EXPECT_FALSE(audio->ticking());
}

TEST_F(AudioTest, LoopRepeatsUntilAJumpWhichPlaysOnce) {
    loadTone(0, true);
    // Two and a half passes: two ends have gone by without a completion.
    at(2500);
    EXPECT_EQ(playingChannels(), 1u);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    // The jump drops the loop: 600 ms are left from 400, so the one completion comes at 3100.
    audio->jumpTo(0.4);
    at(3099);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0);
    at(3101);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1) << "from 400 ms to the end, once";
    EXPECT_EQ(playingChannels(), 0u);
}

TEST_F(AudioTest, LibrarySoundPlaysByClassNameWithoutPayload) {
    std::vector<std::string> asked;
    Audio::setSoundClasses([&](std::string_view name) -> std::shared_ptr<rt::Sound> {
        asked.emplace_back(name);
        return name == "sounds.Tone" ? std::make_shared<rt::Sound>(tone) : nullptr;
    });
    audio->playVoice("sounds.Missing");
    EXPECT_EQ(playingChannels(), 0u);

    // The constructor starts playback at 900 ms, so only 100 ms are left. The listeners are
    // attached afterwards, which is early enough because the clock has not moved.
    Audio byName("sounds.Tone", 900);
    Heard fromConstructor;
    fromConstructor.attach(byName);
    EXPECT_EQ(playingChannels(), 1u);
    EXPECT_EQ(asked, (std::vector<std::string>{"sounds.Missing", "sounds.Tone"}));
    ASSERT_TRUE(pumpUntil([&] { return !byName.isBuffering(); }));
    at(101);
    ASSERT_EQ(fromConstructor.count(Audio::SOUND_COMPLETE), 1);
    EXPECT_TRUE(fromConstructor.first(Audio::SOUND_COMPLETE)->param.isUndefined());
    // Unlike a file played with loadVoice(), a library sound does not report its loading.
    EXPECT_EQ(fromConstructor.count(Audio::LOAD_COMPLETE), 0);
}

TEST_F(AudioTest, UnplayableFileReportsItsLoadErrorAndNoCompletion) {
    const std::string garbage = (dir / "garbage.mp3").string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the player opens the file.
    std::ofstream(garbage) << "not a sound at all";
    for (const std::string& file : {(dir / "absent.mp3").string(), garbage}) {
        SCOPED_TRACE(file);
        // Both files share one player and one log, so the counts must start from zero each time.
        heard.entries.clear();
        std::string reason;
        const rt::ListenerId id = audio->addEventListener(Audio::LOAD_ERROR, [&](rt::Event& e) {
            if (auto* error = dynamic_cast<rt::IOErrorEvent*>(&e)) reason = error->text();
        });
        audio->loadVoice(file, 0, false, rt::Value("item"));
        ASSERT_TRUE(pumpUntil([&] { return heard.count(Audio::LOAD_ERROR) == 1; }));
        EXPECT_NE(reason.find(file), std::string::npos) << "the error names the file: " << reason;
        EXPECT_EQ(heard.count(Audio::LOAD_COMPLETE), 0);
        EXPECT_FALSE(audio->isBuffering());
        EXPECT_TRUE(std::isnan(audio->audioLength()));
        // The time is relative because the clock keeps running on from one file to the next; 2000
        // ms is well past any end the tone's length would give.
        at(clock().now() + 2000);
        for (int i = 0; i < 10; ++i) {  // whatever the mixer still posts arrives
            clock().waitForWork(5);
            clock().runPending();
        }
        EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 0) << "a file that never played never ended";
        EXPECT_EQ(playingChannels(), 0u);
        EXPECT_FALSE(audio->ticking());
        // The listener writes to reason, which lives only for this pass of the loop.
        audio->removeEventListener(id);
    }
}

TEST_F(AudioTest, VolumeIsSetAndTweenedOnTheChannel) {
    loadTone();
    audio->setVolume(0.4);
    EXPECT_EQ(audio->numberProperty("volume"), 0.4);
    audio->tweenVolume(0, 1);
    at(500);
    // Only the bounds are checked, so the test does not depend on the easing.
    const double halfway = *audio->numberProperty("volume");
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.4);
    // Started at 500, this tween ends at 700. The first would run until 1000, so if it were still
    // alive at 800 it would pull the volume away from 1.
    audio->tweenVolume(1, 0.2);  // the first tween stops here
    at(800);
    EXPECT_NEAR(*audio->numberProperty("volume"), 1, 1e-9);
}

TEST_F(AudioTest, StartFadeRampsTheVolumeInFromTheFirstProgress) {
    // Must be set before the load, because the fade begins with the first progress event.
    audio->startFade = true;
    loadTone();
    EXPECT_EQ(audio->tempVar, Audio::kFadeStartVolume);
    const double start = clock().now();
    at(start + 250);
    const double quarter = *audio->numberProperty("volume");
    // With a ramp from 0.1 to 1, a quarter of the way is 0.1 + 0.25 * 0.9 = 0.325.
    EXPECT_NEAR(quarter, 0.325, 0.06) << "a quadratic ease-in is at a quarter of the way at half time";
    at(start + 600);
    EXPECT_NEAR(*audio->numberProperty("volume"), 1, 1e-9);
    EXPECT_NEAR(audio->tempVar, 1, 1e-9);
}

TEST_F(AudioTest, WithoutStartFadeTheVolumeStaysFull) {
    loadTone();
    // tempVar holds the fade's start value even when no fade is asked for; the channel's volume
    // does not follow it.
    EXPECT_EQ(audio->tempVar, Audio::kFadeStartVolume);
    at(600);
    EXPECT_EQ(audio->numberProperty("volume"), 1);
}

TEST_F(AudioTest, RemoveListenersTakesOffOnlyTheRecordedOnes) {
    int recorded = 0;
    audio->addListener(Audio::PLAYING, [&](rt::Event&) { ++recorded; });
    audio->addListener(Audio::SOUND_COMPLETE, [&](rt::Event&) { ++recorded; });
    loadTone();
    at(20);
    // Two ticks, at 10 and 20, and no completion yet.
    EXPECT_EQ(recorded, 2);
    audio->removeListeners();
    at(2000);
    // Neither later ticks nor the end at 1000 reach the recorded listeners, while the one heard
    // added through addEventListener still gets the completion.
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(heard.count(Audio::SOUND_COMPLETE), 1) << "a listener added otherwise stays";
}

}  // namespace
