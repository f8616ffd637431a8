/*
 * Exercises how the screen guards itself while a page turns: mouse input is blocked by a nesting
 * count, and the header is swapped for a bitmap snapshot. The swipe rule and the snapshot swap are
 * first tested alone, then together through a UI. There, transitionStarted blocks input and
 * freezes the header, and newTargetEvent gives input back at once but the header only 600 ms
 * later. The tests therefore depend on the order of start, target and wait.
 */
#include "shell/layout/v2mobile/MobileManager.h"
#include "shell/layout/v2mobile/UI.h"
#include "shell/utils/FrozenBar.h"

#include "runtime/device/RecordingDevice.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Sprite.h"
#include "runtime/input/MouseEvent.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

using StageInputTest = ScreenTest;

TEST_F(StageInputTest, DisablesNestAndTheReleaseListenerComesBackWithTheLastEnable) {
    MobileManager mm;
    auto book = box(400, 300);
    root->addChild(book);
    mm.init(book);
    ASSERT_TRUE(stage->hasEventListener(rt::MouseEvent::MOUSE_UP));
    mm.disableStageMouseInteraction();  // a page move
    mm.disableStageMouseInteraction();  // a dialog over it
    EXPECT_FALSE(stage->hasEventListener(rt::MouseEvent::MOUSE_UP));
    mm.enableStageMouseInteraction();  // the dialog closes
    EXPECT_FALSE(mm.stageInteraction()) << "the page move still blocks input";
    EXPECT_FALSE(stage->hasEventListener(rt::MouseEvent::MOUSE_UP));
    mm.enableStageMouseInteraction();
    EXPECT_TRUE(mm.stageInteraction());
    EXPECT_TRUE(stage->hasEventListener(rt::MouseEvent::MOUSE_UP));
    // Interaction is already on here, so this extra enable must leave the nesting depth at zero.
    // If it went to minus one, the next disable would only bring it back to zero and input would
    // stay open.
    mm.enableStageMouseInteraction();  // an unmatched enable does not pre-pay a disable
    mm.disableStageMouseInteraction();
    EXPECT_FALSE(mm.stageInteraction());
}

TEST(SwipeTest, FastHorizontalMovesTurnByTheBooksDirection) {
    using S = MobileManager::Swipe;
    struct Case {
        double dx, ms;
        bool rtl;
        S expected;
    };
    // Speed decides, not distance: 50 px in 100 ms is 0.5 px/ms and turns, 49 px in 100 ms does
    // not, and 200 px over 1000 ms is only 0.2 px/ms. The last case has no elapsed time and still
    // counts as fast, so a division by zero must not lose the swipe.
    for (const Case& c : {Case{-200, 100, false, S::Next}, Case{200, 100, false, S::Previous},
                          Case{-200, 100, true, S::Previous}, Case{200, 100, true, S::Next},
                          Case{-50, 100, false, S::Next}, Case{-49, 100, false, S::None},
                          Case{-200, 1000, false, S::None}, Case{-1, 0, false, S::Next}}) {
        EXPECT_EQ(MobileManager::swipe(c.dx, c.ms, c.rtl), c.expected) << c.dx << " in " << c.ms << " rtl " << c.rtl;
    }
}

TEST(FrozenBarTest, FreezingTwiceLeavesOneSnapshotAndThawPutsTheBarBack) {
    auto parent = std::make_shared<rt::Sprite>();
    auto before = box(10, 10), header = box(300, 40), after = box(10, 10);
    header->setX(20);
    // The neighbours on both sides make index 1 meaningful: a snapshot or a thawed header appended
    // at the end would land at index 2.
    for (const auto& child : {before, header, after}) parent->addChild(child);
    FrozenBar frozen(header);
    frozen.freeze();
    frozen.freeze();
    ASSERT_EQ(parent->numChildren(), 3);
    EXPECT_FALSE(header->parent());
    auto snapshot = std::dynamic_pointer_cast<rt::Bitmap>(parent->getChildAt(1));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->x(), 20);
    frozen.thaw();
    frozen.thaw();
    ASSERT_EQ(parent->numChildren(), 3);
    EXPECT_EQ(parent->getChildAt(1), header);
}

class PageMoveTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui = std::make_shared<UI>();
        mg().ui = ui;
        ui->header = box(kStageW, 60);
        root->addChild(ui->header);
    }
    // Freezing takes the header out of its parent, so a missing parent is the sign. This holds
    // only because SetUp adds the header to root first.
    bool headerFrozen() const { return ui->header->parent() == nullptr; }
    std::shared_ptr<UI> ui;
};

TEST_F(PageMoveTest, BarsFreezeWhilePagesMoveAndComeBack600msAfterTheTarget) {
    ui->transitionStarted();
    EXPECT_TRUE(headerFrozen());
    EXPECT_EQ(blocked(), 1);
    ui->newTargetEvent(rt::Value(2));
    EXPECT_EQ(blocked(), 0) << "input back at the target";
    wait(599);
    EXPECT_TRUE(headerFrozen());
    wait(1);
    EXPECT_FALSE(headerFrozen());
}

TEST_F(PageMoveTest, ANewMoveWithin600msKeepsTheBarsFrozenAndLeavesNoOrphanSnapshot) {
    const int rootChildren = root->numChildren();
    ui->transitionStarted();
    ui->newTargetEvent(rt::Value(1));
    wait(300);
    ui->transitionStarted();
    // This ends 700 ms after the first target. The restore from that target was due at 600 ms, so
    // it would have put the header back during this wait had the second move not cancelled it.
    wait(400);
    EXPECT_TRUE(headerFrozen()) << "the earlier restore was cancelled";
    EXPECT_EQ(root->numChildren(), rootChildren) << "one snapshot stands in for the bar";
    ui->newTargetEvent(rt::Value(2));
    wait(600);
    EXPECT_FALSE(headerFrozen());
    EXPECT_EQ(root->numChildren(), rootChildren);
    EXPECT_EQ(blocked(), 0);
}

TEST_F(PageMoveTest, FullScreenTogglesAndTellsTheHost) {
    auto device = std::make_shared<rt::RecordingDevice>();
    rt::Device::setInstance(device);
    int told = 0;
    // The hook is found by name inside the hooksClass option. It ignores its arguments and only
    // counts calls, one for each toggle in either direction.
    mg().options = rt::ValueObject{{"hooksClass", rt::ValueObject{{"fullscreenActiveHook", rt::ValueFunction([&](const rt::ValueArray&) {
                                                                        ++told;
                                                                        return rt::Value();
                                                                    })}}}};
    ui->fullscreenClicked();
    ui->fullscreenClicked();
    const auto calls = device->callsOf("fullScreen");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"on"});
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"off"});
    EXPECT_EQ(told, 2);
    rt::Device::setInstance(nullptr);
}

}  // namespace
}  // namespace shell::test
