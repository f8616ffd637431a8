/*
 * Drives the wait panel and the exit dialog on a test stage with simulated time and clicks, then
 * checks positions, visibility and what is left behind. Both fixtures set up the base stage first
 * and undo their own part before it goes. The wait panel is reached through static calls, so its
 * state outlives a single test unless it is reset. Exit requests go to a recording device, where
 * they can be counted.
 */
#include "shell/layout/v2mobile/UI.h"
#include "shell/layout/v2mobile/panels/ExitDialog.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "shell/layout/v2shared/containers/DialogPrompt.h"
#include "shell/layout/v2shared/panels/WaitPanel.h"

#include "runtime/device/RecordingDevice.h"
#include "runtime/input/MouseEvent.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

class WaitPanelTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui = std::make_shared<UI>();
        mg().ui = ui;
    }
    void TearDown() override {
        // A test may end with the panel still showing, as the right-to-left one does; without this
        // reset the next test would inherit it.
        WaitPanel::reset();
        ScreenTest::TearDown();
    }
    // The box is the topmost child, the veil right under it.
    std::shared_ptr<rt::DisplayObject> box() const { return top(); }
    std::shared_ptr<UI> ui;
};

TEST_F(WaitPanelTest, ShowsCentredOverAVeilThatSwallowsPresses) {
    const int before = children();
    WaitPanel::hide();  // before any show: nothing
    WaitPanel::show();
    WaitPanel::show();  // shows do not nest
    // Two shows add just one veil and one box.
    ASSERT_EQ(children(), before + 2);
    EXPECT_EQ(box()->x(), std::floor((kStageW - 220) / 2.0));
    EXPECT_EQ(box()->y(), std::floor((kStageH - 64) / 2.0));
    int reached = 0;
    stage->addEventListener(rt::MouseEvent::MOUSE_DOWN, [&](rt::Event&) { ++reached; });
    stage->addEventListener(rt::MouseEvent::CLICK, [&](rt::Event&) { ++reached; });
    // The point (5, 5) lies outside the centred box, so it is the veil that has to stop both the
    // press and the click from reaching the stage.
    input->click(5, 5);
    EXPECT_EQ(reached, 0);
    stage->setSize(600, 400);
    WaitPanel::updateSize();
    // The box is 220 wide: (600 - 220) / 2 = 190. The veil, second from the top, must grow to the
    // new stage width as well.
    EXPECT_EQ(box()->x(), 190);
    EXPECT_EQ(stage->getChildAt(stage->numChildren() - 2)->width(), 600);
    WaitPanel::hide();
    EXPECT_EQ(children(), before) << "one hide takes it away";
    WaitPanel::hide();
    EXPECT_EQ(children(), before);
}

TEST_F(WaitPanelTest, ARightToLeftBoxPutsTheClockOnTheRight) {
    // Set before the panel is shown, since the box is then drawn as one snapshot.
    ui->rtl = true;
    WaitPanel::show();
    // The box is a picture now; probe where the clock's gold lands.
    auto picture = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(box());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->numChildren(), 1) << "one snapshot of the whole box";
    // The probe is 188 from the left edge of a box 220 wide, at half its height of 64.
    EXPECT_TRUE(box()->hitTestPoint(box()->x() + 220 - 18 - 14, box()->y() + 32, true));
}

// The function runs 300 ms after the call: not at 299, but one later. Its exception must not
// escape from wait, and the panel is hidden all the same.
TEST_F(WaitPanelTest, WaitWithAFunctionHidesAfterItEvenWhenItThrows) {
    int calls = 0;
    ui->wait([&] {
        ++calls;
        throw std::runtime_error("search failed");
    });
    EXPECT_TRUE(WaitPanel::shown());
    wait(299);
    EXPECT_EQ(calls, 0);
    wait(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(WaitPanel::shown());
    ui->wait();
    wait(1000);
    EXPECT_TRUE(WaitPanel::shown()) << "without a function it stays until hideWait";
    ui->hideWait();
    EXPECT_FALSE(WaitPanel::shown());
}

class ExitDialogTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Stands in for the real device, so that choosing yes leaves a recorded "exit" call
        // instead of ending the test process.
        device = std::make_shared<rt::RecordingDevice>();
        rt::Device::setInstance(device);
    }
    void TearDown() override {
        rt::Device::setInstance(nullptr);
        ScreenTest::TearDown();
    }
    std::shared_ptr<rt::RecordingDevice> device;
};

TEST_F(ExitDialogTest, YesOnTheLeftQuitsNoCloses) {
    // No has to come first: both rounds share one device, so an exit recorded by an earlier yes
    // would spoil the expected count of zero.
    for (bool yes : {false, true}) {
        const size_t registered = mg().listeners.size();
        auto prompt = ExitDialog::show();
        wait(400);
        ASSERT_TRUE(prompt->shown());
        EXPECT_LT(prompt->getBtn("yes")->x(), prompt->getBtn("no")->x());
        EXPECT_EQ(prompt->getBtn("yes")->parent()->x(), 20) << "the skin's side padding";
        stage->setSize(900, 500);
        stage->dispatchEvent(rt::Event(rt::Event::RESIZE));
        // The difference is cut to a whole number and halved, rounding down: a width of 301 gives
        // 599 >> 1 = 299.
        EXPECT_EQ(prompt->x(), static_cast<int>(900 - prompt->bg->width()) >> 1) << "re-centred on a rotation";
        // Worked out after the resize, because the dialog has moved and an earlier stage position
        // would miss the button.
        auto at = prompt->getBtn(yes ? "yes" : "no")->localToGlobal({20, 10});
        input->click(at.x, at.y);
        EXPECT_FALSE(prompt->shown());
        EXPECT_EQ(device->callsOf("exit").size(), yes ? 1u : 0u);
        EXPECT_EQ(mg().listeners.size(), registered) << "its resize listener goes with it";
        // The second round must start from the original stage size.
        stage->setSize(kStageW, kStageH);
    }
}

}  // namespace
}  // namespace shell::test
