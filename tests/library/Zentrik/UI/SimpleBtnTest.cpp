/*
 * Drives SimpleBtn clips with a simulated pointer and checks which labelled frame they stand on.
 * place() puts a skin symbol on the stage and hooks a script to its later frames, so pointer
 * events leave a trail of labels in frames, while label() gives only the current one. Some clips
 * are built as a SimpleBtn, by the skin or in code; others are plain clips given the behaviour
 * through SimpleBtn::map. The trail is shared by the clips a test places, so a test that places a
 * second one clears it first.
 */
#include "library/Zentrik/UI/SimpleBtn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library/WidgetSkins.h"

namespace {

using widgets::test::WidgetStage;

// Buttons of the skin stand at (100, 100) and are 40 x 20: children "left" (0..20) and "right" (20..40).
class SimpleBtnTest : public WidgetStage {
protected:
    // Frame 1 gets no script, so standing on the first frame logs nothing. The script holds a raw
    // pointer because a shared one, kept by the clip's own script, would keep the clip alive for
    // good.
    std::shared_ptr<rt::MovieClip> place(const char* symbol) {
        auto clip = make(symbol);
        clip->setX(100);
        clip->setY(100);
        stage->addChild(clip);
        // Every frame change is logged by label, so changes that undo each other at once still show.
        for (int f = 2; f <= clip->totalFrames(); ++f)
            clip->addFrameScript(f, [this, c = clip.get()] { frames.push_back(c->currentFrameLabel()); });
        return clip;
    }
    std::string label(const rt::MovieClip& clip) const { return clip.currentFrameLabel(); }

    std::vector<std::string> frames;
};

TEST_F(SimpleBtnTest, SkinSymbolWithTheClassIsASimpleBtnStoppedOnItsFirstFrame) {
    auto clip = place("TestButton");
    ASSERT_TRUE(std::dynamic_pointer_cast<zentrik::SimpleBtn>(clip));
    // A playing clip would move on during these frames; the isPlaying() check covers a loop that
    // happens to be back on frame 1.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_FALSE(std::dynamic_pointer_cast<zentrik::SimpleBtn>(clip)->selected().toBoolean());
}

TEST_F(SimpleBtnTest, EnterPressReleaseShowOverPressOver) {
    auto clip = place("TestButton");
    input->move(110, 110);
    EXPECT_EQ(label(*clip), "over");
    input->press(110, 110);
    EXPECT_EQ(label(*clip), "press");
    input->release(110, 110);
    EXPECT_EQ(label(*clip), "over");
    input->move(300, 300);
    EXPECT_EQ(label(*clip), "out");
    EXPECT_EQ(frames, (std::vector<std::string>{"over", "press", "over", "out"}));
}

TEST_F(SimpleBtnTest, ReleaseOutsideLeavesTheClipOnOut) {
    auto clip = place("TestButton");
    input->move(110, 110);
    input->press(110, 110);
    input->move(300, 300);
    // The pointer is already off the button, so this release must add nothing to frames.
    input->release(300, 300);
    EXPECT_EQ(label(*clip), "out");
    EXPECT_EQ(frames, (std::vector<std::string>{"over", "press", "out"}));
}

TEST_F(SimpleBtnTest, SelectedHoldsTheFrameUntilTheNextEventAfterItIsCleared) {
    auto clip = place("TestButton");
    auto button = std::dynamic_pointer_cast<zentrik::SimpleBtn>(clip);
    button->setSelected(true);
    input->move(110, 110);
    input->press(110, 110);
    input->release(110, 110);
    input->move(300, 300);
    EXPECT_EQ(label(*clip), "idle");
    // Clearing the flag does not catch up on the events held back; only the next pointer event
    // moves the clip.
    button->setSelected(false);
    EXPECT_EQ(label(*clip), "idle");
    input->move(110, 110);
    EXPECT_EQ(label(*clip), "over");
}

TEST_F(SimpleBtnTest, MappedClipSeesOutAndOverBetweenChildrenAConstructedOneDoesNot) {
    auto plain = place("PlainButton");
    zentrik::SimpleBtn::map(*plain);
    input->move(110, 110);
    // x = 130 is 30 within the clip, so the pointer crosses from "left" to "right" without leaving
    // the button. The mapped clip takes this as an out and a new over.
    input->move(130, 110);
    EXPECT_EQ(frames, (std::vector<std::string>{"over", "out", "over"}));
    EXPECT_EQ(label(*plain), "over");

    input->move(400, 400);
    // Leaving the plain clip logs one more "out", which must not count for the second button.
    frames.clear();
    auto built = place("TestButton");
    // Moved down to 200..220, the second button does not overlap the plain one, which still stands
    // at 100..120.
    built->setY(200);
    input->move(110, 210);
    input->move(130, 210);
    EXPECT_EQ(frames, (std::vector<std::string>{"over"}));
}

TEST_F(SimpleBtnTest, MappedClipFollowsPressReleaseAndItsSelectedField) {
    auto plain = place("PlainButton");
    zentrik::SimpleBtn::map(*plain);
    input->press(110, 110);
    EXPECT_EQ(label(*plain), "press");
    input->release(110, 110);
    EXPECT_EQ(label(*plain), "over");
    plain->setField("selected", true);
    input->move(300, 300);
    EXPECT_EQ(label(*plain), "over");
}

TEST_F(SimpleBtnTest, MissingLabelKeepsTheFrameOthersStillWork) {
    auto clip = place("PressLessButton");
    input->move(110, 110);
    input->press(110, 110);
    EXPECT_EQ(label(*clip), "over");
    input->release(110, 110);
    input->move(300, 300);
    EXPECT_EQ(label(*clip), "out");
    // The release asks for "over" while the clip is still there, so no second "over" is logged.
    EXPECT_EQ(frames, (std::vector<std::string>{"over", "out"}));
}

TEST_F(SimpleBtnTest, SkinButtonOffersItsParts) {
    auto button = std::dynamic_pointer_cast<zentrik::SimpleBtn>(make("ThumbnailBtn"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->bg());
    EXPECT_EQ(button->bg()->width(), 40);
    ASSERT_TRUE(button->colorize());
    ASSERT_TRUE(button->center());
    EXPECT_EQ(button->center()->x(), 10);
    EXPECT_FALSE(std::dynamic_pointer_cast<zentrik::SimpleBtn>(make("TestButton"))->bg());
}

TEST_F(SimpleBtnTest, ButtonMadeInCodeStopsAndReacts) {
    rt::Timeline timeline{2, {{"out", 1}, {"over", 2}}, {{[d = skins] { return d->create("Block"); }, "face"}}};
    auto button = zentrik::SimpleBtn::create(timeline);
    button->setX(100);
    button->setY(100);
    stage->addChild(button);
    // One frame is enough here: a two-frame clip that played would now be on frame 2.
    frame();
    EXPECT_EQ(button->currentFrame(), 1);
    input->move(105, 105);
    EXPECT_EQ(button->currentFrameLabel(), "over");
}

}  // namespace
