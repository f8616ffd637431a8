/*
 * Tests the sound boxes on two pages, which share static state: one player, one current box, one
 * seek bar and one State. A click on a box starts the player, and the state then moves from None
 * to Playing, Paused, Fading and back to None. File reading needs real time, so play() pumps until
 * the sound runs, while fades and playback move with the virtual clock through advance(). Because
 * of the shared state, starting one box also changes what the other one shows.
 */
#include "engine/content/items/Audio.h"

#include <gtest/gtest.h>

#include "engine/content/items/AudioController.h"
#include "library/Zentrik/Utils/Audio.h"
#include "runtime/display/MovieClip.h"
#include "tests/engine/content/ItemsTestSupport.h"
#include "tests/library/Zentrik/Utils/WavFile.h"

namespace engine::test {
namespace {

using State = Audio::State;

// Page 3's box and page 6's box share one player of a 1000 ms tone and one seek bar.
class AudioItemTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        fs::create_directories(book.file("data/audio"));
        // The tone is written before the boxes that play it are made.
        ASSERT_TRUE(zentrik::test::writeTone(book.file("data/audio/tone.wav").string(), 1000));
        first = itemsOf<Audio>(show(3)).at(0);
        second = itemsOf<Audio>(root->getPage(6)).at(0);
        // The start timer takes 1000 ms, the sound box is third in page 3's queue and so waits 2 *
        // 200 ms more, and 500 ms let its bubble finish.
        advance(1000 + 400 + 500);  // the bubbles are out
    }

    // Plays `box`'s sound once the file has been read (the clock stands still meanwhile).
    void play(Audio& box) {
        // The click only starts the loading. A test that advanced the clock before the player
        // ticks would count time in which no sound is playing.
        box.playClicked();
        const auto& player = Audio::player();
        ASSERT_TRUE(pumpUntil([&] { return player->ticking() && !player->isBuffering(); }))
            << "the sound did not start";
    }
    std::shared_ptr<rt::DisplayObject> icon(const Audio& box, const char* name) const {
        auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(box.part("icons"));
        return icons->getChildByName(name);
    }
    std::string pauseIcon(const Audio& box) const {
        auto pause = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(icon(box, "pauseBtn"));
        return std::dynamic_pointer_cast<rt::MovieClip>(pause->getChildByName("icon"))->currentLabel();
    }
    // The stop button's visibility stands for the whole set of playing controls.
    bool controlsShown(const Audio& box) const { return icon(box, "stopBtn")->visible(); }
    bool seekBarIn(const Audio& box) const { return Audio::seekBar() && Audio::seekBar()->parent() == box.mc; }

    std::shared_ptr<Audio> first, second;
};

TEST_F(AudioItemTest, TheBoxesGoThroughPlayingPausedAndFading) {
    ASSERT_EQ(State::None, Audio::state());
    ASSERT_TRUE(first->bubbleBtn->visible());
    play(*first);
    EXPECT_EQ(State::Playing, Audio::state());
    EXPECT_EQ(first, Audio::current());
    EXPECT_TRUE(controlsShown(*first));
    EXPECT_TRUE(seekBarIn(*first));
    EXPECT_EQ("active", std::dynamic_pointer_cast<rt::MovieClip>(first->part("bg"))->currentLabel());
    advance(800);
    EXPECT_FALSE(first->bubbleBtn->visible()) << "the play bubble went away";
    EXPECT_DOUBLE_EQ(1, icon(*first, "stopBtn")->alpha());

    // pauseClicked() toggles. The icon names what the next click will do, so it shows "play" while
    // the sound is paused.
    first->pauseClicked();
    EXPECT_EQ(State::Paused, Audio::state());
    EXPECT_EQ("play", pauseIcon(*first));
    EXPECT_FALSE(Audio::player()->ticking());
    first->pauseClicked();
    EXPECT_EQ(State::Playing, Audio::state());
    // The sound is left paused with the icon on "play", so the check for "pause" on the second box
    // proves that a new sound resets it.
    first->pauseClicked();

    // Another box takes over, and a new sound shows "pause" whatever the icon showed.
    play(*second);
    EXPECT_EQ(State::Playing, Audio::state());
    EXPECT_EQ("pause", pauseIcon(*second));
    EXPECT_FALSE(controlsShown(*first));
    EXPECT_TRUE(seekBarIn(*second));

    second->stopClicked();
    EXPECT_EQ(State::Fading, Audio::state());
    EXPECT_FALSE(seekBarIn(*second)) << "the seek bar leaves at once";
    // A play click during the fade makes the new box current; the old fade leaves it alone.
    play(*first);
    // 600 ms is longer than a fade, as the last stop below shows. If the second box's fade still
    // ended the shared state, it would be None here and the first box would have lost its
    // controls.
    advance(600);
    EXPECT_EQ(State::Playing, Audio::state());
    EXPECT_EQ(first, Audio::current());
    EXPECT_TRUE(controlsShown(*first));
    EXPECT_TRUE(seekBarIn(*first));

    first->stopClicked();
    advance(600);
    EXPECT_EQ(State::None, Audio::state());
    EXPECT_FALSE(controlsShown(*first));
    EXPECT_TRUE(first->bubbleBtn->visible()) << "its bubble is back";
}

TEST_F(AudioItemTest, TheEndOfTheSoundAndAPageChangeClearTheBox) {
    play(*first);
    // 1100 ms runs past the 1000 ms tone, so the end of the sound starts the same fade as a click
    // on stop.
    advance(1100);
    EXPECT_EQ(State::Fading, Audio::state()) << "the end of the sound stops the box";
    advance(600);
    EXPECT_EQ(State::None, Audio::state());

    play(*first);
    advance(100);
    // Unlike a stop click, this skips Fading: state, controls, seek bar and player are cleared
    // with no time passing.
    mg().contentRenderer()->stopAllInteractions();
    EXPECT_EQ(State::None, Audio::state());
    EXPECT_FALSE(controlsShown(*first));
    EXPECT_FALSE(seekBarIn(*first));
    EXPECT_FALSE(Audio::player()->ticking());
}

TEST_F(AudioItemTest, TheSeekBarMapsTheKnobToThePositionInTheSound) {
    play(*first);
    const auto& bar = Audio::seekBar();
    ASSERT_TRUE(bar);
    // The bar stands 5 px right of the 400 x 200 box, as tall as it.
    EXPECT_DOUBLE_EQ(405, bar->track->x());
    EXPECT_DOUBLE_EQ(200, bar->track->height());
    // The ratio is y divided by the track's height of 200, so 50 gives 0.25.
    for (auto [y, ratio] : {std::pair{0.0, 0.0}, {50.0, 0.25}, {200.0, 1.0}}) EXPECT_DOUBLE_EQ(ratio, bar->ratioAt(y));
    // Half of the 1000 ms tone puts the knob at 0.5 * 200 = 100. The tolerance leaves room for the
    // player's tick steps.
    advance(500);
    EXPECT_NEAR(100, bar->trackHead->y(), 5) << "the knob follows the sound";

    // A click on the track at 3/4 of its height plays from there.
    const rt::Point at = bar->track->localToGlobal({bar->track->width() / 2, 150 / bar->track->scaleY()});
    input->click(at.x, at.y);
    // 150 of 200 px is 0.75, which is 750 ms of the tone. The click point above divides by scaleY
    // because localToGlobal takes unscaled track coordinates.
    EXPECT_NEAR(750, Audio::player()->audioPosition(), 15);
    EXPECT_EQ("out", bar->trackHead->currentLabel());
}

TEST_F(AudioItemTest, ASoundThatEndsWhileTheKnobIsHeldEndsOnRelease) {
    play(*first);
    const auto& bar = Audio::seekBar();
    // A point 4 px inside the knob, so that the press hits the knob and not the track behind it.
    const rt::Point knob = bar->trackHead->localToGlobal({4, 4});
    input->press(knob.x, knob.y);
    EXPECT_TRUE(bar->held());
    EXPECT_EQ("press", bar->trackHead->currentLabel());
    // The tone's 1000 ms pass during the hold. The end is kept back until the release, since the
    // user may still drag to an earlier position.
    advance(1200);
    EXPECT_EQ(State::Playing, Audio::state()) << "no completion while the knob is held";
    input->release(knob.x, knob.y);
    EXPECT_EQ(State::Fading, Audio::state()) << "the release completes the ended sound";
}

TEST_F(AudioItemTest, AMediaNameThatLeavesTheFolderIsRefused) {
    auto outside = itemsOf<Audio>(show(4)).at(0);
    outside->playClicked();
    // The name climbs out of the media folder, so the click is logged as refused and the shared
    // state stays None, with no player to wait for.
    EXPECT_TRUE(logged("../../secret.wav: refused"));
    EXPECT_EQ(State::None, Audio::state());
}

}  // namespace
}  // namespace engine::test
