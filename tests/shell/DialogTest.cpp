/*
 * Tests how a dialog sizes its box, enters and closes. setContent lays the box out at once and
 * clips the content if a limit asks for it. showDialog then puts up a veil and a growing snapshot,
 * and when the entrance ends the real dialog replaces the snapshot and DIALOG_SHOWN goes out.
 * hideDialog takes everything down, even halfway through the entrance, and sends DIALOG_CLOSED.
 * Several tests compare the stage's child count with its earlier value, or blocked() with 0, to
 * prove that nothing stays behind.
 */
#include "shell/layout/v2shared/containers/Dialog.h"

#include "library/Zentrik/UI/MobileScrollbar.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Sprite.h"
#include "runtime/input/MouseEvent.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

Dialog::Options paddings(double side, double top, double bottom) {
    Dialog::Options o;
    o.sidePadding = side;
    o.topPadding = top;
    o.bottomPadding = bottom;
    return o;
}

class DialogTest : public ScreenTest {
protected:
    // Returns while the entrance is still running; a test that needs the dialog itself on stage
    // has to wait first.
    std::shared_ptr<Dialog> open(std::shared_ptr<rt::DisplayObject> content, const Dialog::Options& options) {
        auto dialog = Dialog::create();
        dialog->setContent(std::move(content), options);
        dialog->showDialog();
        return dialog;
    }
};

TEST_F(DialogTest, SizesTheBoxToTheContentOrToItsClip) {
    struct Case {
        const char* name;
        double maxHeight;
        bool noMask, noScroll;
        double clipHeight;  // 0: no clip
        bool dragScrolled;
    };
    // The content is 300 high, so only a limit below that clips it. A limit of 200 gives a box of
    // 200 + 5 + 7 = 212, and without a clip it is 312. noMask overrides the limit, while noScroll
    // keeps the clip and only leaves out dragging.
    for (const Case& c : {Case{"limit exceeded", 200, false, false, 200, true},
                          Case{"no scroll", 200, false, true, 200, false},
                          Case{"no mask wins", 200, true, false, 0, false},
                          Case{"within the limit", 400, false, false, 0, false}}) {
        SCOPED_TRACE(c.name);
        auto dialog = Dialog::create();
        auto content = box(250, 300);
        Dialog::Options options = paddings(10, 5, 7);
        options.maxHeight = c.maxHeight;
        options.noMask = c.noMask;
        options.noScroll = c.noScroll;
        dialog->setContent(content, options);
        EXPECT_EQ(content->x(), 10);
        EXPECT_EQ(content->y(), 5);
        EXPECT_EQ(dialog->bg->width(), 250 + 2 * 10);
        if (c.clipHeight) {
            ASSERT_TRUE(dialog->contentMask);
            EXPECT_EQ(dialog->contentMask->height(), c.clipHeight);
            EXPECT_EQ(dialog->getContentHeight(), c.clipHeight);
            EXPECT_EQ(dialog->bg->height(), c.clipHeight + 5 + 7);
        } else {
            EXPECT_FALSE(dialog->contentMask);
            EXPECT_EQ(dialog->getContentHeight(), 300);
            EXPECT_EQ(dialog->bg->height(), 300 + 5 + 7);
        }
        EXPECT_EQ(content->mask() != nullptr, c.clipHeight != 0) << "clipped content is masked";
        // A drag scroller listens for presses on its content; a plain mask does not.
        EXPECT_EQ(content->hasEventListener(rt::MouseEvent::MOUSE_DOWN), c.dragScrolled);
    }
}

TEST_F(DialogTest, EntranceGrowsASnapshotThenShowsTheBoxCentred) {
    auto dialog = Dialog::create();
    // 380 by 180 plus 10 on each side makes a box of 400 by 200, the numbers used for the final
    // position below.
    dialog->setContent(box(380, 180), paddings(10, 10, 10));
    Events events(*dialog, {Dialog::DIALOG_SHOWN, Dialog::DIALOG_CLOSED});
    const int before = children();
    dialog->setMarginTop(-60);
    dialog->showDialog();
    EXPECT_EQ(blocked(), 1);
    ASSERT_EQ(children(), before + 2) << "veil and snapshot holder";
    auto holder = top();
    EXPECT_EQ(holder->x(), kStageW / 2.0);
    EXPECT_EQ(holder->y(), kStageH / 2.0 - 60);
    EXPECT_DOUBLE_EQ(holder->scaleX(), 0.1);
    EXPECT_FALSE(dialog->shown());
    wait(150);
    EXPECT_GT(holder->scaleX(), 0.1);
    EXPECT_LT(holder->scaleX(), 1);
    wait(200);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(top(), dialog);
    EXPECT_EQ(children(), before + 2) << "veil and dialog; the holder is gone";
    EXPECT_EQ(events.names, std::vector<std::string>{Dialog::DIALOG_SHOWN});
    EXPECT_EQ(dialog->x(), (kStageW - 400) / 2);
    EXPECT_EQ(dialog->y(), (kStageH - 200) / 2);
    // The dialog's own y ignores the margin while the background's place on the stage includes it,
    // so the shift is applied inside the dialog. Code that re-centres the dialog therefore does
    // not lose it.
    EXPECT_EQ(dialog->bg->localToGlobal({0, 0}).y, (kStageH - 200) / 2 - 60) << "the margin stays";
}

TEST_F(DialogTest, CentresByWholeHalvesOnEveryResize) {
    auto dialog = open(box(380, 80), paddings(10, 10, 10));
    wait(400);
    // The box is 400 wide, and half of the remaining width is rounded down: 801 leaves 200.5 and
    // gives 200, 799 leaves 199.5 and gives 199. A stage narrower than the box gives a negative x,
    // -5 for 390, so the box overflows equally on both sides.
    for (auto [stageW, x] : std::vector<std::pair<int, double>>{{801, 200}, {799, 199}, {400, 0}, {390, -5}}) {
        stage->setSize(stageW, 500);
        dialog->updateSize();
        EXPECT_EQ(dialog->x(), x) << stageW;
        EXPECT_EQ(dialog->y(), 200);
        EXPECT_EQ(stage->getChildAt(stage->numChildren() - 2)->width(), stageW) << "the veil follows";
    }
}

TEST_F(DialogTest, VeilClickClosesOnlyWhenAskedAndNeverReachesTheStage) {
    for (bool closeOnBGClick : {true, false}) {
        for (bool noDarkBG : {true, false}) {
            SCOPED_TRACE(std::to_string(closeOnBGClick) + std::to_string(noDarkBG));
            int stageClicks = 0;
            auto id = stage->addEventListener(rt::MouseEvent::CLICK, [&](rt::Event&) { ++stageClicks; });
            Dialog::Options options = paddings(10, 10, 10);
            options.closeOnBGClick = closeOnBGClick;
            options.noDarkBG = noDarkBG;
            auto dialog = open(box(100, 100), options);
            wait(400);
            // The dialog is the topmost child once shown, and the veil lies directly beneath it.
            auto veil = stage->getChildAt(stage->numChildren() - 2);
            // A veil with alpha 0 still takes clicks, so noDarkBG changes only the look and not
            // how the dialog closes.
            EXPECT_EQ(veil->alpha(), noDarkBG ? 0 : 0.3);
            Events events(*dialog, {Dialog::DIALOG_CLOSED});
            input->click(5, 5);
            EXPECT_EQ(dialog->shown(), !closeOnBGClick);
            EXPECT_EQ(events.count(Dialog::DIALOG_CLOSED), closeOnBGClick ? 1u : 0u);
            // A click that closes the dialog is stopped before it gets to the stage's listeners;
            // one on a veil that does not close still arrives there.
            EXPECT_EQ(stageClicks, closeOnBGClick ? 0 : 1);
            dialog->hideDialog();
            EXPECT_EQ(blocked(), 0);
            // The listener holds a reference to stageClicks, which ends with this round, so it
            // must not outlive it.
            stage->removeEventListener(id);
        }
    }
}

TEST_F(DialogTest, HideTwiceSendsOneClose) {
    const int before = children();
    auto dialog = open(box(100, 100), paddings(10, 10, 10));
    wait(400);
    Events events(*dialog, {Dialog::DIALOG_CLOSED});
    dialog->hideDialog();
    dialog->hideDialog();
    EXPECT_EQ(events.count(Dialog::DIALOG_CLOSED), 1u);
    EXPECT_EQ(children(), before);
    EXPECT_EQ(blocked(), 0);
}

TEST_F(DialogTest, ClosedDuringItsEntranceItClosesAndStaysAway) {
    const int before = children();
    auto dialog = open(box(100, 100), paddings(10, 10, 10));
    Events events(*dialog, {Dialog::DIALOG_SHOWN, Dialog::DIALOG_CLOSED});
    wait(100);
    dialog->hideDialog();
    EXPECT_EQ(children(), before) << "veil and snapshot go at once";
    EXPECT_EQ(blocked(), 0);
    // Waits well past the time the entrance would have ended, to show that no leftover step of it
    // brings the dialog back.
    wait(500);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(children(), before);
    EXPECT_EQ(events.names, std::vector<std::string>{Dialog::DIALOG_CLOSED});
    // It can be shown again, as the search dialog is.
    dialog->showDialog();
    wait(400);
    EXPECT_TRUE(dialog->shown());
    // The events have been recorded since the first entrance, so a count of one shows that the
    // interrupted entrance never sent DIALOG_SHOWN.
    EXPECT_EQ(events.count(Dialog::DIALOG_SHOWN), 1u);
}

TEST_F(DialogTest, AClipKeepsItsPlaceAcrossContentsUntilNoMask) {
    auto dialog = Dialog::create();
    Dialog::Options options = paddings(10, 10, 10);
    options.maxHeight = 100;
    dialog->setContent(box(200, 300), options);
    options.maxHeight = 0;
    options.maxWidth = 150;
    // The first content left a clip 100 high. A maxHeight of 0 sets no new limit, so that height
    // survives even though this content is only 50 high, and maxWidth changes the width alone.
    // Reusing a dialog for other content thus keeps the old clip unless noMask drops it.
    dialog->setContent(box(300, 50), options);
    ASSERT_TRUE(dialog->contentMask);
    EXPECT_EQ(dialog->contentMask->width(), 150);
    EXPECT_EQ(dialog->contentMask->height(), 100) << "the earlier clip's height stays";
    options.noMask = true;
    dialog->setContent(box(300, 50), options);
    EXPECT_FALSE(dialog->contentMask);
    EXPECT_EQ(dialog->bg->width(), 320);
}

}  // namespace
}  // namespace shell::test
