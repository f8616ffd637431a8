// The reader's screen over a sample book started by the real start-up chain: its stacking, the
// engine's events, and a dialog, a prompt and a side panel opened and closed with the input injector.
#include <gtest/gtest.h>

#include "engine/control/CorvadexV2.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "library/Zentrik/UI/NativeText/NativeText.h"
#include "runtime/display/Sprite.h"
#include "runtime/input/InputInjector.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/MouseEvent.h"
#include "shell/layout/v2mobile/MobileManager.h"
#include "shell/layout/v2mobile/UI.h"
#include "shell/layout/v2mobile/containers/InputPrompt.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "shell/layout/v2shared/containers/DialogPrompt.h"
#include "shell/layout/v2shared/containers/SidePanel.h"
#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

// Runs a whole book and then acts on it as a user would. A test calls open first, since the
// screen's parts used through ui() are there once the start-up chain has run; after that it
// alternates injected input with runUntil or settle to let time pass.
class ScreenEndToEnd : public ShellTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the injector is built on the stage it
        // provides.
        ShellTest::SetUp();
        input = std::make_unique<rt::InputInjector>(stage);
    }
    void open(const std::string& book) {
        start(hostOptions(book));
        // If the first page does not appear, this assertion leaves only open; the calling test
        // still goes on, so its later failures can be mere consequences of this one.
        ASSERT_TRUE(runUntil([this] { return firstPageShown(); })) << mg().failure();
    }
    UI& ui() { return screen(); }
    void tap(const std::shared_ptr<rt::DisplayObject>& target) {
        // The point is 10 px in from the target's own origin, converted to stage coordinates, so
        // the tap follows the target wherever layout put it. A target that does not cover its
        // local (10, 10) would be missed.
        auto at = target->localToGlobal({10, 10});
        input->click(at.x, at.y);
    }
    void settle(double ms) {
        // The deadline is fixed once, from the scheduler's clock rather than the wall clock, and
        // the predicate then only compares against it.
        const double until = rt::Scheduler::instance().now() + ms;
        runUntil([until] { return rt::Scheduler::instance().now() >= until; });
    }
    std::unique_ptr<rt::InputInjector> input;
};

TEST_F(ScreenEndToEnd, TheScreenStacksBackgroundSliderAndBook) {
    open(englishBook());
    // The order is back to front: child 0 is drawn first, so the book container lies over the
    // slider and the background.
    std::vector<std::shared_ptr<rt::DisplayObject>> expected{ui().global, ui().slider, ui().cxContainer};
    ASSERT_EQ(root->numChildren(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(root->getChildAt(i), expected[i]) << i;
    EXPECT_FALSE(ui().slider->visible()) << "the slider row is closed";
    EXPECT_EQ(ui().sliderMC->value(), 0);
    EXPECT_EQ(ui().global->getChildByName("frame")->width(), kStageW);
    EXPECT_EQ(ui().mm->currentOrientation, MobileManager::Orientation::Landscape);
    // The engine's zoom close button and preloader, captioned from the language table.
    for (const char* name : {"zoomCloseBtn", "preloaderHigh"}) {
        auto part = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg().cx->getParamVar(name).displayObject());
        ASSERT_TRUE(part) << name;
        EXPECT_FALSE(part->getChildByName("txt")) << name << ": the caption is a picture now";
    }
}

TEST_F(ScreenEndToEnd, ArrowKeysTurnPagesAndInputIsBlockedWhileTheyMove) {
    open(englishBook());
    int reached = 0;
    rt::Value page;
    mg().cx->addEventListener(engine::CXAPI::REACHED_TARGET, [&](rt::Event& e) {
        // The reference cast throws if the event is of another type, so a changed event class
        // fails the test instead of leaving page empty. The parameter is kept because it may be
        // one page number or an array of pages.
        ++reached;
        page = dynamic_cast<zentrik::DynamicEvent&>(e).param;
    });
    bool blockedDuringMove = false;
    mg().cx->addEventListener(engine::CXAPI::TRANSITION_STARTED, [&](rt::Event&) {
        // The screen's own handler ran first.
        blockedDuringMove = !ui().mm->stageInteraction();
    });
    input->key(rt::Keyboard::RIGHT);
    ASSERT_TRUE(runUntil([&] { return reached == 1; }));
    EXPECT_EQ(mg().cx->currentPage(), 1);
    EXPECT_TRUE(blockedDuringMove);
    EXPECT_TRUE(ui().mm->stageInteraction()) << "input back at the target";
    // The slider stands at the page, or at the middle of a spread (the slider rounds it).
    const double mean = page.isArray() ? (page.at(0).toNumber() + page.at(page.length() - 1).toNumber()) / 2 : page.toNumber();
    // For a spread of pages 1 and 2 the mean is 1.5, which rounds half up to 2; a single page 1
    // gives 1.
    EXPECT_EQ(ui().sliderMC->value(), rt::roundHalfUp(mean));
    input->key(rt::Keyboard::LEFT);
    ASSERT_TRUE(runUntil([&] { return reached == 2; }));
    EXPECT_EQ(mg().cx->currentPage(), 0);
}

TEST_F(ScreenEndToEnd, ADialogAPromptAndAPanelOpenAndClose) {
    open(englishBook());
    // The root function of the page-content renderer and the engine's dialog hook.
    auto prompt = std::dynamic_pointer_cast<DialogPrompt>(
        mg().rootFunc("dialog", {rt::Value("Note deleted!")}).displayObject());
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(ui().mm->stageInteraction());
    // Opening takes time, so the prompt is given 400 ms before shown() is trusted and its button
    // is tapped.
    settle(400);
    ASSERT_TRUE(prompt->shown());
    tap(prompt->getBtn("ok"));
    // No settle comes in between: the prompt must count as closed, and input must be back, as soon
    // as the tap is handled.
    EXPECT_FALSE(prompt->shown());
    EXPECT_TRUE(ui().mm->stageInteraction());

    auto entry = InputPrompt::create();
    InputPrompt::Options options;
    options.sidePadding = 25;
    entry->setContent(mg().langText("enternote"), options);
    entry->showDialog();
    settle(400);
    ASSERT_TRUE(entry->nativeInput());
    entry->nativeInput()->setText("a note");
    tap(entry->getBtn("ok"));
    // The typed text has to stay readable from the prompt after OK has closed it.
    EXPECT_EQ(entry->text(), "a note");
    EXPECT_TRUE(ui().mm->stageInteraction());

    auto panel = SidePanel::create();
    auto list = std::make_shared<rt::Sprite>();
    // The list needs drawn content to have a size; an empty sprite would measure zero, and the
    // panel would have nothing to lay out.
    list->graphics().beginFill(0x888888);
    list->graphics().drawRect(0, 0, 200, 400);
    panel->setContent("Chapters", list, {});
    panel->showPanel();
    settle(400);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(panel->parent(), root);
    input->press(100, 300);
    input->release(100, 300);
    // Unlike the dialog above, the panel is given time after the release before it is expected to
    // be gone.
    settle(400);
    EXPECT_FALSE(panel->shown());
}

TEST_F(ScreenEndToEnd, ARestartOntoAnotherBookRenewsTheSliderAndLaysOutAgain) {
    open(englishBook());
    ui().sliderMC->setValue(50);
    // Pages count from 0, so a value of 50 is cut to the last page: 9 of ten here, and 11 of
    // twelve after the restart. Setting 50 again later proves that the upper limit was renewed and
    // not just the value.
    EXPECT_EQ(ui().sliderMC->value(), 9) << "ten pages";
    auto slider = ui().slider;
    int resizes = 0;
    stage->addEventListener(rt::Event::RESIZE, [&](rt::Event&) { ++resizes; });
    // The first start has already left its events in this list. Without clearing it, the wait for
    // two events below could end before the second book has opened.
    events.clear();
    start(hostOptions(arabicBook()));
    ASSERT_TRUE(runUntil([this] { return events.size() == 2; })) << mg().failure();
    EXPECT_EQ(ui().slider, slider) << "the row stays; rebuilt, not built";
    ui().sliderMC->setValue(50);
    EXPECT_EQ(ui().sliderMC->value(), 11) << "twelve pages";
    EXPECT_TRUE(ui().rtl);
    EXPECT_GE(resizes, 1) << "the rebuild lays the screen out again";
    EXPECT_EQ(root->getChildIndex(*ui().cxContainer), 2);
}

TEST_F(ScreenEndToEnd, StagePanelEventsAreKeptUntilHiddenAndClosedOnRequest) {
    open(englishBook());
    int closes = 0;
    rt::Value panel = rt::ValueObject{{"close", rt::ValueFunction([&](const rt::ValueArray&) {
                                           ++closes;
                                           return rt::Value();
                                       })}};
    // With no panel announced yet, the request must do nothing, neither fail nor call close.
    ui().hideCurrentPanel();
    EXPECT_EQ(closes, 0);
    // The event carries the panel object itself, and the screen keeps it so that hideCurrentPanel
    // can call its close function. After panel_hidden the same request finds nothing to close, and
    // the count stays at 1.
    stage->dispatchEvent(zentrik::DynamicEvent("panel_shown", panel));
    ui().hideCurrentPanel();
    EXPECT_EQ(closes, 1);
    stage->dispatchEvent(zentrik::DynamicEvent("panel_hidden", rt::Value()));
    ui().hideCurrentPanel();
    EXPECT_EQ(closes, 1);
    // The 3D view is announced by its own event and closed by its own method. Reusing the same
    // object lets one counter show that this path also reaches close, taking it from 1 to 2.
    stage->dispatchEvent(zentrik::DynamicEvent("3d_shown", panel));
    ui().hideCurrent3d();
    EXPECT_EQ(closes, 2);
}

TEST_F(ScreenEndToEnd, ARightToLeftBookTurnsBackwardsOnTheRightArrow) {
    open(arabicBook());
    EXPECT_TRUE(ui().rtl);
    // The book opens at its first page, where turning back is impossible. Moving to page 3 first
    // leaves room for the right arrow to go to a lower page.
    mg().cx->gotoPage(rt::Value(3), true);
    ASSERT_TRUE(runUntil([this] { return mg().cx->currentPage() == 3 && mg().cx->navigationEnabled(); }));
    settle(1000);
    // The current page is read again after settling, and only the direction is checked, because a
    // turn may move by more than one page.
    const int before = mg().cx->currentPage();
    input->key(rt::Keyboard::RIGHT);
    ASSERT_TRUE(runUntil([&] { return mg().cx->currentPage() != before; }));
    EXPECT_LT(mg().cx->currentPage(), before);
}

}  // namespace
}  // namespace shell::test

namespace shell::test {
namespace {

// Uses the plain fixture and start, since open would insist on a first page that must not come
// here.
TEST_F(ShellTest, ASkinWithoutTheScreensPartsStopsWithItsMessage) {
    TempFolder book(englishBook());
    // A design skin (a module folder) without the page slider's skin.
    fs::remove(book.file("skin/design.mod"));
    writeFile(book.file("skin/design.mod/module.xml"), "<module version=\"1\"><root/></module>");
    start(hostOptions(book.path()));
    // Waits for the chain to end either way; waiting for the first page would only run into the
    // time limit.
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(mg().chainState(), Manager::ChainState::Failed);
    EXPECT_EQ(mg().chainStep(), 18);
    EXPECT_NE(mg().failure().find("SliderSkin"), std::string::npos) << mg().failure();
    EXPECT_FALSE(mg().ready);
}

}  // namespace
}  // namespace shell::test
