/*
 * Zooms page 3 through the root's public calls and checks where the page lands, which events fire
 * and which engine state is held meanwhile. The clock is virtual: a test starts a zoom, advances
 * the time past the animation and then reads the page. Events and renderer entries go into one
 * journal, so their relative order can be compared. A zoom passes from zooming in to scaled to
 * closing, and a new one is accepted again when the close has run out, which is why loops over
 * cases finish each close before the next zoom. Mouse and touch set-ups share the fixture and
 * differ by a flag read during set-up.
 */
#include "engine/page/PageZoom.h"

#include <gtest/gtest.h>

#include "engine/Disabler.h"
#include "runtime/input/InputInjector.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

// Page 3 of the 600 x 800 book lies in the engine root at (100, 50), scale 0.5; the engine frame
// is 1000 x 700 at the root's origin, and the root lies in the stage, the host container.
class PageZoomTest : public EngineTest {
protected:
    // Reads `touch` while building the options, so a derived fixture must set it before calling
    // this. The place and scale given to the page here are the values a close has to restore.
    void SetUp() override {
        EngineTest::SetUp();
        book.storeConfigXml();
        rt::Value opts = options(book);
        if (touch) opts.set("mobile", true);
        ASSERT_TRUE(startEngine(opts));
        for (const char* type : {CXAPI::ZOOMED, CXAPI::ZOOM_COMPLETE})
            root->addEventListener(type, [this](rt::Event& e) {
                // Both event types store a place, so a zoom followed by its close adds two
                // entries; a test that expects one must look before closing or clear the list
                // first.
                journal->push_back(e.type());
                zoomedAt.push_back({page->x(), page->y(), page->scaleX()});
            });
        page = root->getPage(3);
        // The fake renderer writes to the same journal as the listeners above, which lets a test
        // see that a re-render comes after its event.
        page->pageInter = std::make_shared<FakePageRenderer>(3, journal);
        root->addChild(page);
        page->setX(100);
        page->setY(50);
        page->setScaleX(0.5);
        page->setScaleY(0.5);
        // Marks the page as on screen, so a zoom can start at once; with an empty list the engine
        // first has to go to the page.
        Page::displayedPages = {page};
        input = std::make_unique<rt::InputInjector>(stage);
        // Drops what the start-up recorded, so each test sees just the transition calls it causes
        // itself.
        transition().calls.clear();
    }

    rt::Value factor(double f) { return rt::ValueObject{{"factor", f}}; }
    void advance(double ms) { rt::Scheduler::instance().advance(ms); }
    // Zooms page 3 and lets the zoom-in end.
    void zoomIn(const rt::Value& ob) {
        ASSERT_FALSE(root->zoom(3, ob).isNullish());
        advance(700);
        ASSERT_EQ(PageZoom::State::Scaled, page->pz->state);
    }
    // The zoom events and re-renders in the journal from `from` on.
    std::vector<std::string> zoomEntries(size_t from) const {
        std::vector<std::string> out;
        for (const std::string& e : since(from))
            if (e == CXAPI::ZOOMED || e == CXAPI::ZOOM_COMPLETE || e.starts_with("zoom")) out.push_back(e);
        return out;
    }
    bool has(const std::string& entry) const { return std::find(journal->begin(), journal->end(), entry) != journal->end(); }

    struct Place {
        double x, y, scale;
    };
    bool touch = false;
    TempBook book{"basic"};
    std::shared_ptr<Page> page;
    std::unique_ptr<rt::InputInjector> input;
    std::vector<Place> zoomedAt;
};

// The expected place is (frame - page size x scale) / 2. At factor 2 the page is 1200 x 1600,
// giving (1000 - 1200) / 2 = -100 and (700 - 1600) / 2 = -450. Without a factor the scale is 0.5 +
// 0.1 = 0.6, so 360 x 480 lands at (320, 110). A root at (10, 20) shifts (200, -50) to (210, -30).
TEST_F(PageZoomTest, TheZoomInCentresTheRegionOnTheEngineFrame) {
    struct Case {
        const char* name;
        rt::Value ob;
        double rootX, rootY;
        Place expected;
    } cases[] = {
        {"fits neither way", factor(2), 0, 0, {-100, -450, 2}},
        {"fits horizontally", factor(1), 0, 0, {200, -50, 1}},
        {"no factor: the scale on screen plus 0.1", rt::Value::object(), 0, 0, {320, 110, 0.6}},
        {"a factor of 0 is no factor", factor(0), 0, 0, {320, 110, 0.6}},
        {"the frame follows the root into host coordinates", factor(1), 10, 20, {210, -30, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setX(c.rootX);
        root->setY(c.rootY);
        zoomedAt.clear();
        zoomIn(c.ob);
        ASSERT_EQ(1u, zoomedAt.size());
        EXPECT_NEAR(c.expected.x, zoomedAt[0].x, 1e-9);
        EXPECT_NEAR(c.expected.y, zoomedAt[0].y, 1e-9);
        EXPECT_NEAR(c.expected.scale, zoomedAt[0].scale, 1e-9);
        // While zoomed the page is a child of the stage, so its coordinates are those of the host
        // and not of the root.
        EXPECT_EQ(stage.get(), page->parent().get());
        root->closeZoom();
        // The close must run out here, or the next case's zoom would be refused.
        advance(700);
        ASSERT_EQ(nullptr, PageZoom::currentRegion());
    }
}

// Moving the page from the root to the stage must not make it jump: with the root at x = 10, its
// 100 becomes 110 in stage coordinates and the scale stays 0.5. After 300 ms the scale lies
// strictly between start and target, which shows an animation rather than a switch.
TEST_F(PageZoomTest, TheZoomInStartsWhereTheRegionIsOnScreen) {
    root->setX(10);
    root->zoom(3, factor(2));
    EXPECT_EQ(stage.get(), page->parent().get());
    EXPECT_NEAR(110, page->x(), 1e-9);
    EXPECT_NEAR(50, page->y(), 1e-9);
    EXPECT_NEAR(0.5, page->scaleX(), 1e-9);
    advance(300);
    EXPECT_GT(page->scaleX(), 0.5);
    EXPECT_LT(page->scaleX(), 2);
}

// The pointer's share of the frame selects the same share of the overhang. At factor 2 the
// overhang is 200 x 900, so the middle gives (-100, -450) and the far corner (-200, -900). The
// cases run within one zoom, each gliding on from where the last one ended.
TEST_F(PageZoomTest, AutoPanBringsThePartUnderThePointerIntoView) {
    struct Case {
        rt::Point pointer;
        rt::Point expected;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{1000, 700}, {-200, -900}},
        {{500, 350}, {-100, -450}},
        {{1020, 760}, {-200, -900}},  // clamped to the frame
    };
    zoomIn(factor(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + ", " + std::to_string(c.pointer.y));
        input->move(c.pointer.x, c.pointer.y);
        // The pan approaches its target over time; 3 s is enough to come within the tolerance.
        advance(3000);
        EXPECT_NEAR(c.expected.x, page->x(), 1e-6);
        EXPECT_NEAR(c.expected.y, page->y(), 1e-6);
    }
}

// Follows one zoom along its timeline: ZOOMED falls between 500 and 700 ms and the re-render comes
// later. The close frees busy and navigation at once, yet refuses another zoom until its animation
// has ended.
TEST_F(PageZoomTest, EventsComeInOrderAndTheEngineIsHeldUntilTheClose) {
    const size_t from = journal->size();
    EXPECT_FALSE(root->zoom(3, factor(2)).isNullish());
    ASSERT_FALSE(transition().calls.empty());
    EXPECT_EQ("showPage 3 first", transition().calls.front());  // laid out at once
    transition().calls.clear();
    EXPECT_TRUE(mg().param("busy").toBoolean());
    EXPECT_FALSE(root->navigationEnabled());
    advance(500);
    EXPECT_TRUE(zoomEntries(from).empty());
    root->closeZoom();  // still zooming in: ignored
    root->nextPage();
    root->gotoPage(7);
    root->showPage(7);
    // Refused because the running zoom holds the engine; the empty call list below shows that the
    // page turns above were dropped, not queued.
    EXPECT_TRUE(root->zoom(5, factor(2)).isNullish());
    advance(200);
    EXPECT_EQ(std::vector<std::string>{"ZOOMED"}, zoomEntries(from));
    EXPECT_TRUE(transition().calls.empty());
    advance(700);
    EXPECT_EQ((std::vector<std::string>{"ZOOMED", "zoomIn 3"}), zoomEntries(from));

    root->closeZoom();
    EXPECT_FALSE(mg().param("busy").toBoolean());
    EXPECT_TRUE(root->navigationEnabled());
    EXPECT_TRUE(root->zoom(5, factor(2)).isNullish());  // still closing
    advance(700);
    EXPECT_EQ((std::vector<std::string>{"ZOOMED", "zoomIn 3", "ZOOM_COMPLETE"}), zoomEntries(from));
    EXPECT_EQ(root.get(), page->parent().get());
    // The page returns as the topmost child of the root, not merely somewhere among its children.
    EXPECT_EQ(root->numChildren() - 1, root->getChildIndex(*page));
    EXPECT_NEAR(100, page->x(), 1e-9);
    EXPECT_NEAR(50, page->y(), 1e-9);
    EXPECT_NEAR(0.5, page->scaleX(), 1e-9);
    // The state stays at Closing after the close has completed, so a missing current region, not
    // the state, tells that no zoom is running.
    EXPECT_EQ(PageZoom::State::Closing, page->pz->state);
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
    advance(600);
    EXPECT_EQ((std::vector<std::string>{"ZOOMED", "zoomIn 3", "ZOOM_COMPLETE", "zoomOut 3"}), zoomEntries(from));
    root->nextPage();
    // Exactly one entry also proves that the zoom refused during the close left no transition call
    // behind.
    EXPECT_EQ(std::vector<std::string>{"nextPage"}, transition().calls);
}

// The close puts back the navigation state it found instead of enabling it outright, while busy is
// released in either case.
TEST_F(PageZoomTest, TheCloseRestoresTheNavigationStateOfBeforeTheZoom) {
    root->disableNavigation();
    zoomIn(factor(2));
    root->closeZoom();
    advance(700);
    EXPECT_FALSE(root->navigationEnabled());
    EXPECT_FALSE(mg().param("busy").toBoolean());
}

// The engine is already busy while the transition brings the page in, but the page stays in the
// root until the arrival is reported, however much time passes.
TEST_F(PageZoomTest, APageNotOnScreenIsBroughtThereFirst) {
    Page::displayedPages.clear();
    const size_t from = journal->size();
    root->zoom(3, factor(2));
    EXPECT_EQ(std::vector<std::string>{"gotoPage 3"}, transition().calls);
    EXPECT_TRUE(mg().param("busy").toBoolean());
    advance(1000);
    EXPECT_EQ(root.get(), page->parent().get());
    // The page has to count as displayed before the arrival is reported, as it would after a real
    // transition.
    Page::displayedPages = {page};
    transition().arrive(3);
    advance(700);
    EXPECT_TRUE(has("ZOOMED"));
    EXPECT_EQ(PageZoom::State::Scaled, page->pz->state);
    // The arrival must start the zoom once, not a second time on top of the request.
    EXPECT_EQ(1, std::count(journal->begin() + static_cast<long>(from), journal->end(), "ZOOMED"));
}

// Only x follows the new frame: (800 - 360) / 2 = 220. Centring y as well would give (500 - 480) /
// 2 = 10, but it keeps 110. The close button is centred on the new width too.
TEST_F(PageZoomTest, ASizeChangeReCentresTheZoomedRegionHorizontally) {
    PageZoom::updateSize();  // nothing zoomed: nothing to do
    zoomIn(rt::Value::object());  // 360 x 480 at (320, 110)
    root->updateSize(800, 500);
    EXPECT_NEAR(220, page->x(), 1e-9);
    EXPECT_NEAR(110, page->y(), 1e-9);
    const auto& button = page->pz->controls.closeBtn;
    ASSERT_NE(nullptr, button);
    EXPECT_NEAR((800 - button->width()) / 2, button->x(), 1e-9);
}

// Two kinds of refusal: a page that cannot be zoomed is logged and leaves the engine free, while a
// request during busy is turned down without a log line.
TEST_F(PageZoomTest, FailuresAreLoggedAndReturnNothing) {
    EXPECT_TRUE(root->zoom(40, factor(2)).isNullish());
    EXPECT_TRUE(logged("CXAPI zoom err: "));
    EXPECT_FALSE(mg().param("busy").toBoolean());
    mg().param("busy", true);
    logLines.clear();
    EXPECT_TRUE(root->zoom(3, factor(2)).isNullish());
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
}

TEST_F(PageZoomTest, AZoomThatCannotStartDoesNotHoldTheEngine) {
    stage->removeChild(root);
    // The injector was built on the stage, so it goes before the stage does.
    input.reset();
    stage.reset();  // no host container any more
    root->zoom(3, factor(2));
    EXPECT_TRUE(logged("PageZoom reachedTargetPage err: "));
    // The failure comes after the zoom has begun to claim the engine, so busy and navigation must
    // both be given back, or the reader would stay locked.
    EXPECT_FALSE(mg().param("busy").toBoolean());
    EXPECT_TRUE(root->navigationEnabled());
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
}

// The region covers x 320 to 680 and y 110 to 590; the cases probe one pixel inside the far corner
// and one pixel beyond the right and bottom edges. With no zoom running, both queries report
// nothing.
TEST_F(PageZoomTest, HitTestsOfTheZoomedRegion) {
    EXPECT_EQ(std::nullopt, root->getClickedRegion());
    EXPECT_FALSE(root->mouseOverPageRegion());
    zoomIn(rt::Value::object());  // 360 x 480 at (320, 110)
    struct Case {
        rt::Point pointer;
        bool inside;
    } cases[] = {{{330, 120}, true}, {{679, 589}, true}, {{10, 10}, false}, {{681, 120}, false}, {{330, 591}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + ", " + std::to_string(c.pointer.y));
        input->move(c.pointer.x, c.pointer.y);
        EXPECT_EQ(c.inside ? std::optional<int>(3) : std::nullopt, root->getClickedRegion());
        EXPECT_EQ(c.inside, root->mouseOverPageRegion());
    }
}

TEST_F(PageZoomTest, GesturesChangeTheScaleOfTheRunningZoom) {
    root->gestureZoom(std::nullopt, rt::ValueObject{{"increment", 1.5}});
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
    root->gestureZoom(3, rt::ValueObject{{"increment", 1.5}});  // no zoom yet: zooms page 3
    advance(700);
    ASSERT_EQ(PageZoom::State::Scaled, page->pz->state);
    EXPECT_NEAR(0.6, page->scaleX(), 1e-9);
    root->gestureZoom(std::nullopt, rt::ValueObject{{"increment", 1.5}});
    EXPECT_NEAR(0.9, page->scaleX(), 1e-9);
    EXPECT_NEAR(0.9, page->pz->targetFactor, 1e-9);
    // 540 x 720 does not fit vertically: only x is centred at once.
    EXPECT_NEAR(230, page->x(), 1e-9);
    root->closeZoom();
    advance(700);
    EXPECT_NEAR(0.5, page->scaleX(), 1e-9);
    EXPECT_NEAR(100, page->x(), 1e-9);
}

// Clicks 300 ms apart each toggle the pan, whereas a press 100 ms after a click counts as a double
// click. The close begins on that press, before the button is released.
TEST_F(PageZoomTest, ClicksToggleAutoPanAndADoubleClickCloses) {
    zoomIn(factor(2));
    EXPECT_EQ(PageZoom::PanState::Auto, page->pz->panState);
    input->click(500, 350);
    EXPECT_EQ(PageZoom::PanState::Stop, page->pz->panState);
    advance(300);
    input->click(500, 350);
    EXPECT_EQ(PageZoom::PanState::Auto, page->pz->panState);
    advance(300);
    input->click(500, 350);
    advance(100);
    input->press(500, 350);
    EXPECT_EQ(PageZoom::State::Closing, page->pz->state);
    input->release(500, 350);
    advance(700);
    EXPECT_TRUE(has("ZOOM_COMPLETE"));
}

// At factor 2 the page is 1600 high and can be dragged; at 0.8 it is 640, fits into 700, and the
// move leaves auto-pan on. Keeping the slider fixed suppresses the drag even for a tall page.
// Every release ends in Stop and clears the fixed flag.
TEST_F(PageZoomTest, DraggingFollowsThePointerOnlyWhenTheRegionDoesNotFitVertically) {
    struct Case {
        double factor;
        bool keepFixed;
        PageZoom::PanState duringMove;
    } cases[] = {{2, false, PageZoom::PanState::Drag}, {0.8, false, PageZoom::PanState::Auto},
                 {2, true, PageZoom::PanState::Stop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + (c.keepFixed ? " kept fixed" : ""));
        zoomIn(factor(c.factor));
        input->move(500, 350);
        // Lets auto-pan come to rest, so that x is a steady base for the drag distance of 400 -
        // 500 = -100.
        advance(3000);
        const double x = page->x();
        input->press(500, 350);
        // The request comes between press and move because the release clears it again.
        if (c.keepFixed) root->keepPageSliderFixed();
        input->move(400, 300);
        advance(100);
        EXPECT_EQ(c.duringMove, page->pz->panState);
        if (c.duringMove == PageZoom::PanState::Drag) {
            EXPECT_NEAR(x - 100, page->x(), 1e-9);
        }
        input->release(400, 300);
        EXPECT_EQ(PageZoom::PanState::Stop, page->pz->panState);
        EXPECT_FALSE(page->pz->toKeepPageSliderFixed);
        advance(300);
        root->closeZoom();
        advance(700);
        ASSERT_EQ(nullptr, PageZoom::currentRegion());
    }
}

// The same set-up on a touch device: the zoom-in takes 0.42 s.
class PageZoomTouchTest : public PageZoomTest {
protected:
    void SetUp() override {
        // Must precede the base set-up, which reads the flag when it builds the engine options.
        touch = true;
        PageZoomTest::SetUp();
    }
    rt::Value increment(double by) { return rt::ValueObject{{"increment", by}}; }
};

// The limits relate to the scale before the zoom, 0.5, not to the zoomed one: 1 x 10 is cut to
// 2.25 and 1 x 0.01 raised to 0.825. From 0.7, a pinch by 0.9 gives 0.63; raising that to the
// floor would enlarge the page, so 0.7 stays.
TEST_F(PageZoomTouchTest, PinchesStopAtTheLimitsOfTheStartScale) {
    struct Case {
        double zoomTo, by, expected;
    } cases[] = {
        {1, 10, 2.25},      // 4.5 x the start scale 0.5
        {1, 0.01, 0.825},   // 1.65 x the start scale
        {0.7, 0.9, 0.7},    // a pinch-in below the floor keeps the current scale: it never enlarges
        {1, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoomTo) + " by " + std::to_string(c.by));
        ASSERT_FALSE(root->zoom(3, factor(c.zoomTo)).isNullish());
        advance(500);
        ASSERT_EQ(PageZoom::State::Scaled, page->pz->state);
        root->gestureZoom(std::nullopt, increment(c.by));
        EXPECT_NEAR(c.expected, page->scaleX(), 1e-9);
        root->closeZoom();
        advance(700);
        ASSERT_EQ(nullptr, PageZoom::currentRegion());
    }
}

// A drag adds the finger's travel to the page's place: -100 - 100 = -200 and -450 - 100 = -550.
// The far move would lead to (-800, -2800) and is held at 40 pixels beyond the far edges, (-240,
// -940).
TEST_F(PageZoomTouchTest, FingerDragsPanWithinFortyPixelsOfTheFrame) {
    input->move(500, 350);  // the glide after the zoom-in ends in the middle
    root->zoom(3, factor(2));  // 1200 x 1600 at (-100, -450)
    advance(1000);
    input->press(500, 350);
    input->move(400, 250);
    advance(2000);
    EXPECT_NEAR(-200, page->x(), 1e-6);
    EXPECT_NEAR(-550, page->y(), 1e-6);
    input->move(-200, -2000);
    input->release(-200, -2000);
    advance(2000);  // glides on to the clamped target after the release
    EXPECT_NEAR(1000 - 1200 - 40, page->x(), 1e-6);
    EXPECT_NEAR(700 - 1600 - 40, page->y(), 1e-6);

    // With this field set the drag is ignored, so the page must still be at the clamped place
    // after the move.
    root->setField("disableDrag", true);  // a pinch is on
    input->press(500, 350);
    input->move(600, 450);
    advance(2000);
    EXPECT_NEAR(-240, page->x(), 1e-6);
    EXPECT_NEAR(-940, page->y(), 1e-6);
}

// The page point under the pivot is ((500 + 100) / 2, (350 + 450) / 2) = (300, 400). At 2 x 1.1 =
// 2.2, just under the cap of 2.25, the page must sit at 500 - 660 = -160 and 350 - 880 = -530.
TEST_F(PageZoomTouchTest, APinchKeepsThePointUnderItsPivot) {
    input->move(500, 350);
    root->zoom(3, factor(2));
    advance(1000);
    ASSERT_NEAR(-100, page->x(), 1e-9);
    ASSERT_NEAR(-450, page->y(), 1e-9);
    // Page point (300, 400) lies under (500, 350); at scale 2.2 it stays there.
    root->gestureZoom(std::nullopt, rt::ValueObject{{"increment", 1.1}, {"pivot", rt::ValueObject{{"x", 500}, {"y", 350}}}});
    EXPECT_NEAR(2.2, page->scaleX(), 1e-9);
    EXPECT_NEAR(-160, page->x(), 1e-9);
    EXPECT_NEAR(-530, page->y(), 1e-9);
    // No leftover glide may pull the page back to its place from before the pinch.
    advance(2000);
    EXPECT_NEAR(-160, page->x(), 1e-6);
    EXPECT_NEAR(-530, page->y(), 1e-6);
}

}  // namespace
}  // namespace engine::test
