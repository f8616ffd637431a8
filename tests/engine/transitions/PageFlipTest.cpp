/*
 * Runs the page curl inside a started engine and checks its pages, timing, events and pointer
 * handling. Each test calls start(), acts through root's API or injected pointer input, then steps
 * the virtual clock frame by frame. Engine events and the two manual flip hooks go into one
 * journal, which events() reads from a moving mark, so their order relative to each other is
 * tested too. Desktop and mobile differ in durations, gestures and page copies, and several tests
 * run both. The last tests replace the curl while a turn, drag or zoom is under way.
 */
#include "engine/transitions/PageFlip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/control/Controller.h"
#include "engine/Disabler.h"
#include "engine/control/GUI.h"
#include "engine/page/PageZoom.h"
#include "engine/transitions/PageSlide.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/filters/BevelFilter.h"
#include "runtime/input/InputInjector.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PageTestSupport.h"

namespace engine::test {
namespace {

// One frame at 30 per second. The frame counts below follow from it: 0.5 s is 15 frames and 0.2 s
// is 6.
constexpr double kFrameMs = 1000.0 / 30;
constexpr double W = 500, H = 700;

// The curl as the engine hosts it: a started engine over a 10-page book of 500 x 700 pages in a
// 1200 x 800 frame (scale 8 / 7), driven through real input routing on the virtual clock.
class PageFlipTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registered by name before any engine starts, because the tests later pick transitions by
        // these names.
        Transition::define("PageFlip", [] { return std::make_shared<PageFlip>(); });
        Transition::define("PageSlide", [] { return std::make_shared<PageSlide>(); });
        fs::copy(repositorySource(), book.file("Repository.dat"), fs::copy_options::recursive);
        // The hooks write to the same journal as the engine's events. Each entry ends with the
        // class name passed in by the transition, which shows which one called.
        for (const char* hook : {"manualFlipStart", "manualFlipEnd"})
            hooks.set(std::string(hook) + "Hook", rt::ValueFunction([this, hook](const rt::ValueArray& args) {
                          journal->push_back(std::string(hook) + " " + args.at(0).get("className").toString());
                          return rt::Value();
                      }));
    }

    // Takes the old engine down before building a new one, so a test can call start() several
    // times. The root leaves the stage, then pages, manager and scheduler are reset, and only then
    // is a new root made; leftover timers or pages would otherwise run into the next case.
    // Listening begins here, before the engine starts, so the journal holds start-up events as
    // well.
    void freshEngine() {
        if (root->parent()) stage->removeChild(root);
        Page::dispose();
        Manager::resetInstance();
        rt::Scheduler::instance().reset();
        root = rt::MovieClip::create<CorvadexV2>();
        for (const char* type : {CXAPI::READY, CXAPI::NEW_PAGE, CXAPI::REACHED_TARGET, CXAPI::TRANSITION_STARTED,
                                 CXAPI::ZOOMED, CXAPI::ZOOM_COMPLETE})
            root->addEventListener(type, [this](rt::Event& e) {
                // Not every event carries a parameter. Those that do are written as the type, a
                // space and the value, such as NEW_PAGE 3,4; the others as the type alone.
                auto* d = dynamic_cast<zentrik::DynamicEvent*>(&e);
                journal->push_back(e.type() + (d ? " " + d->param.toString() : ""));
            });
    }

    // Starts the engine on the book's config with `changes` applied ({from, to} replacements).
    void start(bool mobile, std::vector<std::pair<std::string, std::string>> changes = {}, double frameW = 1200,
               double frameH = 800) {
        freshEngine();
        std::string config = readFile(book.file("config.xml"));
        // Replaces the first match only, and the text must be present: with no match, find returns
        // npos and replace throws. Some changes leave out the closing tag, as <firstPage>0 does,
        // which works because just the matched characters are exchanged.
        for (const auto& [from, to] : changes) config.replace(config.find(from), from.size(), to);
        book.writeStoredConfig(config);
        rt::Value opts = options(book);
        opts.set("mobile", mobile);
        opts.set("width", frameW);
        opts.set("height", frameH);
        ASSERT_TRUE(startEngine(opts)) << ::testing::PrintToString(logLines);
        ASSERT_TRUE(flip());
        input = std::make_unique<rt::InputInjector>(stage);
        // Start-up events stay in the journal but fall before the mark, so the first call of
        // events() returns only what the test caused.
        mark = journal->size();
    }

    static rt::Scheduler& clock() { return rt::Scheduler::instance(); }
    std::shared_ptr<PageFlip> flip() { return std::dynamic_pointer_cast<PageFlip>(mg().controller->transition); }
    static void frames(int n) {
        // Advances one frame at a time rather than in one jump, so that frame handlers see the
        // same steps as in a running book.
        for (int i = 0; i < n; ++i) clock().advance(kFrameMs);
    }
    // Frames until `done` holds; -1 after `most`.
    static int framesUntil(const std::function<bool()>& done, int most = 300) {
        // The condition is tested after each frame and never before the first, so the smallest
        // result is 1 even if it held from the start.
        for (int i = 1; i <= most; ++i) {
            clock().advance(kFrameMs);
            if (done()) return i;
        }
        return -1;
    }
    void settle() { ASSERT_GE(framesUntil([&] { return !flip()->turning(); }), 0); }
    // The engine's events and the flip hooks since the last call.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (size_t i = mark; i < journal->size(); ++i) {
            const std::string& e = (*journal)[i];
            // Keeps entries with an underscore, plus the two kinds without one that the tests
            // compare: the zoomed event and the flip hooks. Anything else the journal recorded is
            // dropped.
            if (e.find('_') != std::string::npos || e == CXAPI::ZOOMED || e.starts_with("manualFlip")) out.push_back(e);
        }
        mark = journal->size();
        return out;
    }
    // Looks from the mark onwards without moving it. An arrival that has not been collected still
    // counts, so events() has to be called before waiting for the next one.
    bool arrived() {
        return std::any_of(journal->begin() + long(mark), journal->end(),
                           [](const std::string& e) { return e.starts_with("REACHED_TARGET"); });
    }
    // A point of the spread (page container units) on the stage.
    rt::Point onStage(double x, double y) { return flip()->pageContainer()->localToGlobal({x, y}); }
    // The stage position is worked out from where the book stands now. While the book slides
    // between cover and spine, the same spread point lies elsewhere on the stage, and a test may
    // have to move the pointer again to stay on it.
    void moveTo(double x, double y) {
        const rt::Point p = onStage(x, y);
        input->move(p.x, p.y);
    }
    void pressAt(double x, double y) {
        const rt::Point p = onStage(x, y);
        // The pointer arrives before it presses, as a real one would, so hover handling comes
        // first.
        input->move(p.x, p.y);
        input->press(p.x, p.y);
    }
    void releaseAt(double x, double y) {
        const rt::Point p = onStage(x, y);
        input->release(p.x, p.y);
    }
    // Presses the corner button's middle, follows the pointer to (x, y) over `steps` frames and
    // holds it there for `hold` frames.
    void dragCorner(int id, double x, double y, int steps = 10, int hold = 3) {
        const auto& btn = flip()->button(id);
        const double fromX = btn->x() + btn->width() / 2, fromY = btn->y() + btn->height() / 2;
        // The press lands in the middle of the button, whatever its size: hard pages have narrower
        // buttons than soft ones.
        pressAt(fromX, fromY);
        for (int i = 1; i <= steps; ++i) {
            frames(1);
            // Moves along a straight line in equal parts; at i = steps it reaches (x, y) exactly.
            // Each move comes after a frame, so the hold frames give the turning page time to
            // catch up with the last one.
            moveTo(fromX + (x - fromX) * i / steps, fromY + (y - fromY) * i / steps);
        }
        frames(hold);
    }
    std::vector<int> ids(const std::vector<std::shared_ptr<Page>>& pages) {
        std::vector<int> out;
        for (const auto& p : pages) out.push_back(p ? p->id : -1);
        return out;
    }
    // Page ids start at 0, so -1 can stand for an empty slot.
    static int idOf(const std::shared_ptr<Page>& page) { return page ? page->id : -1; }

    TempBook book{"pages/curl"};
    std::unique_ptr<rt::InputInjector> input;
    size_t mark = 0;
};

TEST_F(PageFlipTest, SpreadsLayOutTheirSlotsAndAnnounceSinglePagesOrPairs) {
    start(false);
    auto f = flip();
    EXPECT_EQ(0, idOf(f->front().right));
    EXPECT_EQ(nullptr, f->front().left);
    EXPECT_EQ(1, idOf(f->above().right));
    EXPECT_EQ(2, idOf(f->back().right));
    // Page 1 is the back of the cover and page 2 lies beneath it; both are made ahead of the turn,
    // but only the second is in view.
    EXPECT_EQ(nullptr, f->above().right->parent()) << "the page above shows only while it turns";
    // Nothing comes before the cover, so the two left-hand corners have no page to turn.
    for (int id : {0, 3}) EXPECT_FALSE(f->button(id)->visible()) << id;
    for (int id : {1, 2}) EXPECT_TRUE(f->button(id)->visible()) << id;
    EXPECT_EQ(std::vector<int>{0}, ids(Page::displayedPages));
    EXPECT_EQ(nullptr, f->spineShadow()->parent()) << "a single page has no spine";

    // Page 4 shares its spread with page 3, so both are announced although one was asked for.
    // showPage lays the spread out directly, without the started and reached events of a turn.
    root->showPage(4);
    EXPECT_EQ(std::vector<std::string>{"NEW_PAGE 3,4"}, events());
    EXPECT_EQ((std::vector<int>{4, 3}), ids(Page::displayedPages)) << "the right-hand page first";
    EXPECT_DOUBLE_EQ(0, f->front().left->x());
    EXPECT_DOUBLE_EQ(W, f->front().right->x());
    EXPECT_EQ(f->pageContainer(), f->spineShadow()->parent());
    for (int id = 0; id < 4; ++id) EXPECT_TRUE(f->button(id)->visible()) << id;

    // The cover stands alone and the pages after it come in pairs, so in a book of ten page 9 has
    // no partner and lies alone on the left.
    root->showPage(9);
    EXPECT_EQ(std::vector<std::string>{"NEW_PAGE 9"}, events());
    EXPECT_EQ(9, idOf(f->front().left));
    EXPECT_EQ(nullptr, f->front().right);
    for (int id : {1, 2}) EXPECT_FALSE(f->button(id)->visible()) << id;

    // With nine pages the last pair, 7 and 8, fills the final spread, so there is no single back
    // page to turn to.
    start(false, {{"<pages>10</pages>", "<pages>9</pages>"}});
    root->showPage(7);
    EXPECT_EQ(std::vector<std::string>{"NEW_PAGE 7,8"}, events());
    EXPECT_EQ((std::vector<int>{8, 7}), ids(Page::displayedPages));
    for (int id : {1, 2}) EXPECT_FALSE(flip()->button(id)->visible()) << id;
    root->nextPage();
    frames(30);
    EXPECT_TRUE(events().empty()) << "the last spread of an odd book is its back cover";

    // Right to left, the sides are exchanged: the lower number of each pair is on the right. The
    // displayed pages are still listed with the right-hand one first.
    start(false, {{"<rtl>false</rtl>", "<rtl>true</rtl>"}, {"<firstPage>0", "<firstPage>3"}});
    f = flip();
    EXPECT_EQ(3, idOf(f->front().right));
    EXPECT_EQ(4, idOf(f->front().left));
    EXPECT_EQ(2, idOf(f->above().right));
    EXPECT_EQ(5, idOf(f->above().left));
    EXPECT_EQ((std::vector<int>{3, 4}), ids(Page::displayedPages));
}

TEST_F(PageFlipTest, TheBookFitsTheFrameAndTheCoverStandsInTheMiddle) {
    for (bool bestfit : {false, true}) {
        SCOPED_TRACE(bestfit ? "best fit" : "fit");
        start(false, {{"<preserveBestFit>false", bestfit ? "<preserveBestFit>true" : "<preserveBestFit>false"}});
        const auto& view = flip()->view();
        // The spread is 1000 x 700, so the frame of 1200 x 800 allows 1.2 across but just 8/7
        // down, and the smaller wins. Best fit does not enlarge, which leaves 50 units above and
        // below.
        EXPECT_NEAR(bestfit ? 1 : 8.0 / 7, view->scaleX(), 1e-12);
        EXPECT_DOUBLE_EQ(bestfit ? 50 : 0, view->y());
        // The middle of the cover is 1.5W = 750 from the left. Unscaled, 600 - 750 = -150; at 8/7
        // it is 600 - 857.14, rounded to -257. With the spine in the middle, the same sums give
        // 100 and 29.
        EXPECT_DOUBLE_EQ(bestfit ? -150 : -257, view->x()) << "the front cover in the middle";
        root->nextPage();
        // The book slides to the spine over the turn's 0.5 s, in whole units.
        frames(7);
        EXPECT_GT(view->x(), bestfit ? -150 : -257);
        EXPECT_LT(view->x(), bestfit ? 100 : 29);
        EXPECT_DOUBLE_EQ(std::round(view->x()), view->x());
        frames(8);
        EXPECT_DOUBLE_EQ(bestfit ? 100 : 29, view->x());
        mg().gui->updateSize(1000, 800);
        EXPECT_DOUBLE_EQ(rt::roundHalfUp(500 - W * view->scaleX()), view->x()) << "the spine in the middle";
        root->gotoPage(9);
        settle();
        // The back cover lies on the left, so its middle is half a page from the view's origin,
        // not one and a half.
        EXPECT_DOUBLE_EQ(rt::roundHalfUp(500 - 0.5 * W * view->scaleX()), view->x()) << "the back cover in the middle";
    }
}

// Frames from the call (the set-up runs the first step at once) to the arrival, which is seen on
// the frame after the corner reached the far edge.
TEST_F(PageFlipTest, AutomaticTurnsTakeHalfASecondOnDesktopAndAFifthOnMobile) {
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        // Starting inside the book keeps both turns between full spreads, so the slide of a cover
        // to the middle plays no part.
        start(mobile, {{"<firstPage>0", "<firstPage>3"}});
        root->nextPage();
        EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, events());
        EXPECT_EQ(PageFlip::State::Auto, flip()->state());
        EXPECT_EQ(PageFlip::Substate::Next, flip()->substate());
        EXPECT_EQ(5, flip()->targetPage());
        double deepest = flip()->latest()->y;  // the first step runs at once
        // Samples the dip of the corner on every frame while it waits. There may be no latest
        // position, so that is checked first, and a position left after the turn has ended is not
        // counted.
        const int n = framesUntil([&] {
            if (auto at = flip()->latest(); at && flip()->turning()) deepest = std::max(deepest, at->y);
            return arrived();
        });
        EXPECT_EQ(mobile ? 6 : 15, n);
        EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());
        if (mobile)
            EXPECT_NEAR(40, deepest, 0.1) << "a dip of 40 units, over the first tenth of the turn";
        else
            EXPECT_TRUE(deepest >= 39 && deepest <= 80) << deepest;
        EXPECT_EQ(PageFlip::State::Out, flip()->state());

        root->prevPage();
        EXPECT_EQ(mobile ? 6 : 15, framesUntil([&] { return arrived(); }));
        EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 3,4", "NEW_PAGE 3,4"}), events());
    }
}

TEST_F(PageFlipTest, QuickRepeatedCallsAdvanceASpreadEachOnDesktopButNotOnMobile) {
    // On the desktop the second call finishes the running turn at once, arrival included, and
    // starts another from 5,6. On mobile it announces a start again but keeps the target, so the
    // book gains one spread and not two.
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    root->nextPage();
    frames(3);
    root->nextPage();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 5,6", "NEW_PAGE 5,6", "TRANSITION_STARTED"}),
              events());
    settle();
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 7,8", "NEW_PAGE 7,8"}), events());

    start(true, {{"<firstPage>0", "<firstPage>3"}});
    root->nextPage();
    frames(3);
    root->nextPage();
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "TRANSITION_STARTED", "REACHED_TARGET 5,6", "NEW_PAGE 5,6"}),
              events())
        << "the same turn goes on from where its page stands";
}

TEST_F(PageFlipTest, AReleasedCornerFlipsPastTheSpineAndFallsBackBeforeIt) {
    struct Case {
        double x;
        bool flips;
    };
    // One unit on either side of the spine is enough to decide: at 499 the page goes over, at 501
    // it falls back.
    for (const Case& c : {Case{W - 1, true}, Case{W + 1, false}}) {
        SCOPED_TRACE(c.x);
        start(false, {{"<firstPage>0", "<firstPage>3"}});
        dragCorner(1, c.x, 30);
        EXPECT_EQ(PageFlip::State::Drag, flip()->state());
        EXPECT_DOUBLE_EQ(c.x, flip()->rotatingPage()->x()) << "a soft page follows the pointer";
        releaseAt(c.x, 30);
        EXPECT_EQ(PageFlip::State::Release, flip()->state());
        EXPECT_EQ(c.flips ? PageFlip::Substate::Flip : PageFlip::Substate::Return, flip()->substate());
        // A manual turn reports through the hooks at press and release. TRANSITION_STARTED is
        // missing because it belongs to turns asked for by a call or a double press.
        EXPECT_EQ((std::vector<std::string>{"manualFlipStart PageFlip", "manualFlipEnd PageFlip"}), events());
        if (c.flips) {
            // 0.6 s, 18 frames of motion; the arrival is seen on the next.
            EXPECT_EQ(19, framesUntil([&] { return arrived(); }));
            EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());
        } else {
            // 1 s with a bounce, to 15 units inside the corner; nothing is announced.
            EXPECT_EQ(31, framesUntil([&] { return !flip()->turning(); }));
            EXPECT_TRUE(events().empty());
            EXPECT_NEAR(2 * W - 15, flip()->latest()->x, 0.05);
            EXPECT_NEAR(15, flip()->latest()->y, 1e-9);
        }
    }
}

TEST_F(PageFlipTest, AHoveredCornerPeelsTowardsThePointerAndGoesHomeWhenItLeaves) {
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    // The corner's home is (985, 15) and the pointer is at (960, 40), so 25 units separate them on
    // each axis. The first step covers 25 / 6 = 4.17 and the second a sixth of the remaining
    // 20.83, which is 3.47.
    moveTo(2 * W - 40, 40);
    ASSERT_EQ(PageFlip::State::Over, flip()->state());
    // From its home, 15 units inside the corner, a sixth of the way each frame (the first at once).
    EXPECT_DOUBLE_EQ(2 * W - 15 - 25.0 / 6, flip()->latest()->x);
    frames(1);
    EXPECT_NEAR(2 * W - 15 - 25.0 / 6 - (25 - 25.0 / 6) / 6, flip()->latest()->x, 1e-9);
    // Each frame leaves five sixths of the distance. After about 60 of them less than a thousandth
    // of a unit remains, well within the tolerance.
    frames(60);
    EXPECT_NEAR(2 * W - 40, flip()->latest()->x, 0.01);
    moveTo(W, H / 2);  // off the button
    EXPECT_EQ(PageFlip::State::Out, flip()->state());
    // 0.5 s home; on the 15th frame the corner is within a tenth of a unit, which counts as there.
    EXPECT_EQ(15, framesUntil([&] { return !flip()->turning(); }));
    EXPECT_NEAR(2 * W - 15, flip()->latest()->x, 0.05);
    EXPECT_TRUE(events().empty());
}

// A landing lays out pages made while the book stood still: a second after each layout, one a tick,
// the pages of the spreads on either side that the layout does not hold, smoothed as a layout
// smooths them. A turn under way holds the pass back.
TEST_F(PageFlipTest, AStillBookMakesThePagesOfTheNeighbouringSpreadsOneATick) {
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    // Lists the pages that exist at this moment. madePage gives null for a page not made yet, so
    // asking does not disturb what is being measured.
    auto made = [] {
        std::vector<int> out;
        for (int n = 0; n < 10; ++n)
            if (Page::madePage(n)) out.push_back(n);
        return out;
    };
    // The layout itself holds six pages: the open pair 3 and 4, the pages 2 and 5 on their backs,
    // and 1 and 6 beneath.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), made());
    const double laidOut = clock().now();
    ASSERT_GE(framesUntil([&] { return made().size() > 6; }), 0);
    EXPECT_NEAR(PageFlip::kPrepareDelayMs, clock().now() - laidOut, kFrameMs);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7}), made()) << "spread 5 first";
    frames(1);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), made());
    frames(1);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), made()) << "then the cover of spread 1";
    for (int n : {0, 7, 8}) EXPECT_TRUE(Page::madePage(n)->smooth) << n;

    root->nextPage();
    int turnFrames = framesUntil([&] {
        // Checked inside the waiting condition, so it holds on every frame of the turn and not
        // just at the end.
        EXPECT_EQ(9u, made().size()) << "none while the pages turn and land";
        return arrived();
    });
    ASSERT_GT(turnFrames, 0);
    // The pages prepared in the idle time are now in the slots to the right of the new spread 5,6.
    EXPECT_EQ((std::vector<int>{7, 8}), ids({flip()->above().right, flip()->back().right}));

    // A hovered corner keeps its handler attached: the pass waits until the corner is home.
    frames(int(PageFlip::kPrepareDelayMs / kFrameMs) - 10);
    // Ten frames of the delay were left when the corner was touched. The 60 frames of hovering go
    // far beyond it, so an unchanged count shows that the pass was held back and not merely early.
    moveTo(2 * W - 40, 40);
    ASSERT_TRUE(flip()->turning());
    frames(60);
    EXPECT_EQ(9u, made().size());
    moveTo(W, H / 2);
    settle();
    // Spread 5,6 has page 9 as its next one to prepare, and it may come as soon as the corner is
    // at rest again.
    EXPECT_GE(framesUntil([&] { return Page::madePage(9) != nullptr; }), 0);
}

TEST_F(PageFlipTest, ASecondPressWithin450MsTurnsAWholePage) {
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    // The two halves sit on either side of the limit: 13 frames are 433 ms and make a double
    // press, 14 frames are 467 ms and make two separate ones.
    const auto& btn = flip()->button(1);
    const double x = btn->x() + 45, y = btn->y() + 45;
    pressAt(x, y);
    releaseAt(x, y);
    frames(13);  // 433 ms
    pressAt(x, y);
    releaseAt(x, y);
    EXPECT_EQ((std::vector<std::string>{"manualFlipStart PageFlip", "manualFlipEnd PageFlip", "TRANSITION_STARTED"}),
              events())
        << "no hook for the second press";
    settle();
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());

    // The book is now at 5,6, which has the same button in the same place, so the coordinates can
    // be used again.
    pressAt(x, y);
    releaseAt(x, y);
    frames(14);  // 467 ms
    pressAt(x, y);
    releaseAt(x, y);
    frames(60);
    // Two slow presses may peel the corner and let it fall back, but no turn may start or arrive.
    for (const std::string& e : events()) EXPECT_TRUE(e.starts_with("manualFlip")) << e;
}

TEST_F(PageFlipTest, AGotoTurnsUpToFiveSpreadsInStepsOf100Ms) {
    // Page 1 opens spread 1 and page 21 spread 11, ten spreads apart. Five steps at most means two
    // spreads each, so the first page number grows by 4: 5, 9, 13, 17, 21.
    start(false, {{"<pages>10</pages>", "<pages>30</pages>"}, {"<firstPage>0", "<firstPage>1"}});
    std::vector<std::pair<std::string, double>> timed;
    const double t0 = clock().now();
    root->addEventListener(CXAPI::NEW_PAGE, [&](rt::Event& e) {
        timed.push_back({static_cast<zentrik::DynamicEvent&>(e).param.toString(), clock().now() - t0});
    });
    root->gotoPage(21);
    EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, events());
    settle();
    ASSERT_EQ(5u, timed.size());
    const char* pages[] = {"5,6", "9,10", "13,14", "17,18", "21,22"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i], timed[i].first);
        // The first four steps land at 100, 200, 300 and 400 ms. The fifth begins at 400 ms and
        // runs for a normal turn of 15 frames, so it lands at 900 ms.
        EXPECT_NEAR(100.0 * double(i + 1), timed[i].second, 1e-6);
    }
    EXPECT_EQ(pages[4], timed[4].first);
    EXPECT_NEAR(400 + 15 * kFrameMs, timed[4].second, 1e-6) << "the last turn at normal speed";
    EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 5,6", "NEW_PAGE 9,10", "NEW_PAGE 13,14", "NEW_PAGE 17,18",
                                        "REACHED_TARGET 21,22", "NEW_PAGE 21,22"}),
              events());

    // From the front cover to page 9: five steps of two.
    start(false, {{"<pages>10</pages>", "<pages>30</pages>"}});
    root->gotoPage(9);
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 1,2", "NEW_PAGE 3,4", "NEW_PAGE 5,6",
                                        "NEW_PAGE 7,8", "REACHED_TARGET 9,10", "NEW_PAGE 9,10"}),
              events());
    root->gotoPage(10);
    EXPECT_TRUE(events().empty()) << "page 10 is on the spread shown";
    // A target below zero is held at the cover. The way back again takes five steps of one spread
    // each.
    root->gotoPage(-3);
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 7,8", "NEW_PAGE 5,6", "NEW_PAGE 3,4",
                                        "NEW_PAGE 1,2", "REACHED_TARGET 0", "NEW_PAGE 0"}),
              events());

    // A quick go-to: one blurred turn of 0.2 s (0.15 s on mobile), without "transition_started".
    for (bool mobile : {false, true}) {
        start(mobile, {{"<pages>10</pages>", "<pages>30</pages>"}});
        root->gotoPage(13, true);
        // 0.2 s is exactly 6 frames; 0.15 s is 4.5 frames, so the mobile turn is seen to arrive on
        // the fifth.
        EXPECT_EQ(mobile ? 5 : 6, framesUntil([&] { return arrived(); }));
        EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 13,14", "NEW_PAGE 13,14"}), events());
    }
}

TEST_F(PageFlipTest, HardPagesTurnAsABoardAboutTheSpine) {
    // Only page 0 is made hard, which gives a board on the cover and soft pages behind it.
    start(false, {{"<exceptions/>", "<exceptions><page><no>0</no><hard>true</hard></page></exceptions>"}});
    auto f = flip();
    ASSERT_TRUE(f->front().right->isHard());
    ASSERT_EQ(1u, f->front().right->filters().size());
    auto bevel = std::dynamic_pointer_cast<rt::BevelFilter>(f->front().right->filters()[0]);
    ASSERT_TRUE(bevel);
    EXPECT_DOUBLE_EQ(2, bevel->distance);
    EXPECT_DOUBLE_EQ(135, bevel->angle);
    EXPECT_DOUBLE_EQ(25, f->button(1)->width()) << "narrow buttons along the hard page's outer edge";
    EXPECT_DOUBLE_EQ(300, f->button(1)->height());
    EXPECT_DOUBLE_EQ(2 * W - 25, f->button(1)->x());

    // The long hold lets the book finish its slide from cover to spine before the pointer is
    // placed again.
    dragCorner(1, 1.5 * W, 60, 10, 20);
    moveTo(1.5 * W, 60);  // the book has slid from the cover to the spine under the pointer
    // The board nears the pointer by degrees, so it is given time to settle before its matrix is
    // compared with the figures for 1.5W.
    frames(60);
    ASSERT_TRUE(f->hardFlip());
    EXPECT_EQ(f->hardWrapper()->parent(), f->pageContainer());
    ASSERT_EQ(1, f->hardWrapper()->numChildren());
    EXPECT_EQ(f->front().right, f->hardWrapper()->getChildAt(0));
    EXPECT_NEAR(0.5, f->hardWrapper()->matrix().a, 1e-3) << "half as wide at 1.5W";
    EXPECT_NEAR(-0.3722, f->hardWrapper()->matrix().b, 1e-3);
    EXPECT_NEAR(1.6233 * W, f->getHardFlipPos(), 0.1);
    // A board is shown whole, narrowed and sheared by its wrapper, so unlike a soft page it needs
    // no clip along a fold.
    for (const auto& page : {f->rotatingPage(), f->underneathPage()}) EXPECT_EQ(nullptr, page->mask()) << page->id;
    releaseAt(1.5 * W, 60);
    EXPECT_EQ(PageFlip::Substate::Return, f->substate());
    EXPECT_EQ(15, framesUntil([&] { return !f->turning(); })) << "0.5 s, cubic";
    EXPECT_NEAR(2 * W, f->getHardFlipPos(), 0.1) << "a hard page falls back flat";
    EXPECT_NEAR(1, f->hardWrapper()->matrix().a, 1e-3);

    // Starts at a value the wrapper would not reach, so a listener that never ran can't be
    // mistaken for an empty wrapper.
    size_t wrappedAtArrival = 99;
    root->addEventListener(CXAPI::REACHED_TARGET, [&](rt::Event&) {
        wrappedAtArrival = size_t(f->hardWrapper()->numChildren());
    });
    root->nextPage();
    settle();
    EXPECT_EQ(0u, wrappedAtArrival) << "the page has left the wrapper before the arrival";
    // The list opens with the hooks of the earlier drag, since the journal had not been read since
    // then.
    EXPECT_EQ((std::vector<std::string>{"manualFlipStart PageFlip", "manualFlipEnd PageFlip", "TRANSITION_STARTED",
                                        "REACHED_TARGET 1,2", "NEW_PAGE 1,2"}),
              events());
}

// A hard page laid out again keeps its bevel object, so the renderer reuses the edges that filter
// derived from the page; what the bevel looks like does not change, and nothing else stays on.
TEST_F(PageFlipTest, AHardPageLaidOutAgainKeepsItsBevel) {
    start(false, {{"<exceptions/>", "<exceptions><page><no>0</no><hard>true</hard></page></exceptions>"}});
    auto f = flip();
    auto cover = f->front().right;
    ASSERT_TRUE(cover && cover->isHard());
    // Gives null unless the page has exactly one filter and it is a bevel, so a second filter left
    // on the page fails the checks as well.
    auto bevelOf = [](const Page& page) -> std::shared_ptr<rt::BevelFilter> {
        return page.filters().size() == 1 ? std::dynamic_pointer_cast<rt::BevelFilter>(page.filters()[0]) : nullptr;
    };
    auto expectHardLook = [](const rt::BevelFilter& b) {
        EXPECT_DOUBLE_EQ(2, b.distance);
        EXPECT_DOUBLE_EQ(135, b.angle);
        EXPECT_DOUBLE_EQ(0.2, b.highlightAlpha);
        EXPECT_DOUBLE_EQ(0.2, b.shadowAlpha);
        EXPECT_DOUBLE_EQ(0.6, b.strength);
        EXPECT_EQ(0xFFFFFFu, b.highlightColor);
        EXPECT_EQ(0u, b.shadowColor);
        EXPECT_DOUBLE_EQ(4, b.blurX);
        EXPECT_DOUBLE_EQ(4, b.blurY);
        EXPECT_EQ(1, b.quality);
        EXPECT_EQ(rt::BevelFilter::Type::Inner, b.type);
        EXPECT_FALSE(b.knockout);
    };
    const auto first = bevelOf(*cover);
    // Held for the rest of the test. While this pointer lives, no new bevel can get the same
    // address, so the later comparisons really tell objects apart.
    ASSERT_TRUE(first);
    expectHardLook(*first);

    // Laid out again in place, also with a blur left on its picture layer: the same bevel, no blur.
    cover->blur(8);
    f->showPage(0);
    EXPECT_EQ(first, bevelOf(*cover));
    EXPECT_TRUE(cover->getContent()->filters().empty());

    // A bevel changed from outside is replaced by the hard pages' own.
    first->strength = 1;
    f->showPage(0);
    // Checked first, because a missing bevel would also differ from the old one and let the next
    // comparison pass.
    ASSERT_TRUE(bevelOf(*cover));
    EXPECT_NE(first, bevelOf(*cover));
    expectHardLook(*bevelOf(*cover));

    // A turn takes the bevel off the moving board; back on the cover, the page has it again.
    root->nextPage();
    settle();
    EXPECT_EQ(1, idOf(f->front().left));
    for (const auto& page : {f->front().left, f->front().right, f->back().right}) {
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->filters().empty()) << "soft page " << page->id;
    }
    root->prevPage();
    settle();
    // The same page object is back in the slot, so its filters show what the layout did and not
    // what a newly made page starts with.
    ASSERT_EQ(cover, f->front().right);
    ASSERT_TRUE(bevelOf(*cover));
    expectHardLook(*bevelOf(*cover));
}

TEST_F(PageFlipTest, OnMobileTheSlotPagesAreCopiedOneASecondWhileTheBookIsStill) {
    start(true, {{"<firstPage>0", "<firstPage>3"}});
    auto f = flip();
    // The order in which copies are expected: the pages above, then the open spread, then the
    // pages beneath, left before right each time.
    const std::shared_ptr<Page> order[] = {f->above().left, f->above().right, f->front().left,
                                           f->front().right, f->back().left, f->back().right};
    const double t0 = clock().now();
    // A time of -1 means not copied yet, so each slot keeps the first moment at which its copy was
    // seen.
    std::vector<double> cachedAt(6, -1);
    for (int i = 0; i < 16 * 30; ++i) {
        frames(1);
        for (size_t s = 0; s < 6; ++s)
            if (cachedAt[s] < 0 && order[s]->cached()) cachedAt[s] = clock().now() - t0;
        // Frame 270 falls on 9 s, and the tolerance of 1 ms picks that frame alone. The first slot
        // had its second visit at 8 s with its copy still there, so after the six-second round the
        // next visit is at 14 s.
        if (std::abs(clock().now() - t0 - 9000) < 1) order[0]->derasterize(true);  // its copy goes
    }
    // The first copy is made after 2 s and then one each second, which puts the sixth at 7 s.
    for (size_t s = 0; s < 6; ++s) EXPECT_NEAR(2000 + 1000 * double(s), cachedAt[s], kFrameMs) << s;
    EXPECT_EQ(400, order[3]->flattenedContent->bitmapData()->height()) << "idle copies are 400 units high";
    EXPECT_TRUE(order[0]->cached()) << "made again by the pass at 14 s";

    start(false, {{"<firstPage>0", "<firstPage>3"}});
    frames(20 * 30);
    EXPECT_TRUE(PageCore::cachedPages().empty()) << "desktop makes no copies";
}

TEST_F(PageFlipTest, ATouchDragBeyond80UnitsLiftsTheTopCornerOfThePressedHalf) {
    start(true, {{"<firstPage>0", "<firstPage>3"}});
    auto f = flip();
    // The press is in the middle of the right-hand page, away from the corner buttons: on a touch
    // device the whole half can be dragged.
    pressAt(1.5 * W, H / 2);
    moveTo(1.5 * W - 80, H / 2);
    EXPECT_EQ(PageFlip::State::Out, f->state()) << "80 units turn nothing";
    moveTo(1.5 * W - 81, H / 2);
    ASSERT_EQ(PageFlip::State::DragMobile, f->state());
    EXPECT_TRUE(f->corner().right && f->corner().top);
    // All four pages that can be seen during this turn are copied before it moves, so none has to
    // be drawn live under the finger.
    for (const auto& page : {f->front().left, f->front().right, f->rotatingPage(), f->underneathPage()}) {
        EXPECT_TRUE(page->cached()) << page->id;
        EXPECT_EQ(630, page->flattenedContent->bitmapData()->height()) << "a sharper copy for the drag";
        EXPECT_EQ(nullptr, page->content->parent()) << "shown from its copy";
    }
    moveTo(150, H / 2);
    frames(1);
    // The corner starts when the drag is recognised, 81 units after the press. From 669 to 150 the
    // finger moves 519 units, so the corner stands at 1000 - 519 = 481.
    EXPECT_NEAR(2 * W - (1.5 * W - 81 - 150), f->latest()->x, 1e-6) << "the corner follows the finger";
    EXPECT_DOUBLE_EQ(40, f->latest()->y);
    releaseAt(150, H / 2);
    // 481 is past the spine at 500, so letting go completes the turn.
    EXPECT_EQ(PageFlip::Substate::Flip, f->substate());
    EXPECT_EQ((std::vector<std::string>{"manualFlipStart PageFlip", "manualFlipEnd PageFlip"}), events());
    // 0.24 s, 7.2 frames: after the 7th the corner is within a twentieth of the far edge, which
    // the next frame takes for the arrival.
    EXPECT_EQ(8, framesUntil([&] { return arrived(); }));
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());

    // Let go before the spine: back over 0.4 s, without a bounce, to 2 units inside the corner.
    pressAt(0.5 * W, H / 2);
    // This time the left page is lifted. The corner goes 200 - 81 = 119 units in from the left
    // edge, far short of the spine, so it has to go back.
    moveTo(0.5 * W + 81, H / 2);
    moveTo(0.5 * W + 200, H / 2);
    frames(1);
    releaseAt(0.5 * W + 200, H / 2);
    EXPECT_EQ(PageFlip::Substate::Return, f->substate());
    EXPECT_EQ(13, framesUntil([&] { return !flip()->turning(); })) << "12 frames of motion, the arrival seen on the next";
    EXPECT_NEAR(2, flip()->latest()->x, 0.05);
    // Called for its side effect: the hooks of the drag above are read away before the last case.
    events();

    // A press that never moves far sends the start hook only.
    pressAt(1.5 * W, H / 2);
    moveTo(1.5 * W - 60, H / 2);
    releaseAt(1.5 * W - 60, H / 2);
    frames(30);
    EXPECT_EQ(std::vector<std::string>{"manualFlipStart PageFlip"}, events());
}

TEST_F(PageFlipTest, WithNavigationOffPressesDoNothingButCallsStillTurn) {
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    root->disableNavigation();
    // The corner would have gone past the spine and turned the page if presses were heard. Neither
    // a turn nor a hook follows.
    dragCorner(1, W - 100, 30);
    releaseAt(W - 100, 30);
    frames(40);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(flip()->turning());
    // Navigation being off stops the reader's pointer, not the program's own calls.
    root->nextPage();
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());
}

// The ended curl leaves nothing running: a go-to's step timer, a turn's frame handler, a drag's
// stage listener and the mobile copies all stop with it, and the pages belong to the next transition.
TEST_F(PageFlipTest, AnEndedCurlNeitherLaysOutPagesNorSendsEvents) {
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        start(mobile, {{"<pages>10</pages>", "<pages>30</pages>"}, {"<firstPage>0", "<firstPage>1"}});
        // Keeps the replaced transition alive, so that its state can still be read once the
        // controller has another one.
        auto old = flip();
        root->gotoPage(21);
        // 4 frames are 133 ms: the step at 100 ms is over and the one at 200 ms is still waiting
        // on its timer.
        frames(4);  // past the first step
        root->selectTransition("PageSlide");
        EXPECT_EQ(nullptr, old->view()->parent());
        EXPECT_FALSE(old->turning());
        // Discards what the switch itself announced, so anything found after the next five seconds
        // must have come later.
        events();
        frames(5 * 30);
        EXPECT_TRUE(events().empty()) << "nothing from the ended curl";
        const int current = root->currentPage();
        // The curl would have left copies of pages from its slots or from the go-to. Those within
        // one page of the current one are allowed, as the slide makes its own.
        for (const auto& copy : PageCore::cachedPages())
            EXPECT_LE(std::abs(copy->id - current), 1) << "only the slide's copies, of page " << copy->id;
        ASSERT_EQ(1u, Page::displayedPages.size());
        EXPECT_EQ(current, Page::displayedPages[0]->id);
        auto slide = std::dynamic_pointer_cast<PageSlide>(mg().controller->transition);
        ASSERT_TRUE(slide);
        EXPECT_EQ(slide->strip(), Page::displayedPages[0]->parent());
    }

    // A drag under way when the curl ends: its release reaches nothing.
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    dragCorner(1, W - 100, 30);
    auto old = flip();
    // Worked out before the switch: onStage asks the current transition for its page container,
    // and flip() gives null once the slide has taken over.
    const rt::Point pointer = onStage(W - 100, 30);
    root->selectTransition("PageSlide");
    events();
    input->release(pointer.x, pointer.y);
    frames(30);
    EXPECT_TRUE(events().empty());
    // Hearing the release would have changed the state, so an unchanged one shows that the stage
    // listener is gone.
    EXPECT_EQ(PageFlip::State::Drag, old->state()) << "the ended curl heard no release";
}

TEST_F(PageFlipTest, SwitchingBetweenCurlAndSlideKeepsThePage) {
    start(false, {{"<firstPage>0", "<firstPage>3"}});
    root->nextPage();
    // 5 of the 15 frames have run, so the turn to 5,6 has not landed. The switch drops it without
    // an arrival, and the slide shows page 3, where the turn began.
    frames(5);  // mid-turn
    root->selectTransition("PageSlide");
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 3"}), events());
    root->nextPage();
    frames(30);
    // The slide moves by one page and announces the new page before the arrival; the curl does it
    // the other way round.
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 4", "REACHED_TARGET 4"}), events());
    root->selectTransition("PageFlip");
    EXPECT_EQ(std::vector<std::string>{"NEW_PAGE 3,4"}, events());
    EXPECT_EQ((std::vector<int>{4, 3}), ids(Page::displayedPages));
    for (const auto& page : Page::displayedPages) EXPECT_EQ(flip()->pageContainer(), page->parent());
    root->nextPage();
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 5,6", "NEW_PAGE 5,6"}), events());
}

// Both transitions: a switch while a zoom moves to its page, and one while a page is zoomed, end
// the zoom and leave a usable engine that shows the current page.
TEST_F(PageFlipTest, SwitchingTheTransitionEndsAZoomAndLeavesTheEngineUsable) {
    for (const char* from : {"PageFlip", "PageSlide"}) {
        const std::string to = std::string(from) == "PageFlip" ? "PageSlide" : "PageFlip";
        SCOPED_TRACE(std::string(from) + " to " + to);
        start(false, {{"<firstPage>0", "<firstPage>3"}});
        // start() always begins with the curl, so the second direction has to change to the slide
        // first.
        if (to == "PageFlip") root->selectTransition(from);

        // On its way to a page not shown.
        root->zoom(7, rt::ValueObject{{"factor", 2}});
        EXPECT_TRUE(mg().param("busy").toBoolean());
        // Two frames are too few for the turn to the page to finish, so the switch comes while the
        // zoom is still waiting for it.
        frames(2);
        root->selectTransition(to);
        EXPECT_FALSE(mg().param("busy").toBoolean());
        EXPECT_EQ(nullptr, PageZoom::currentRegion());
        // The events of the broken-off zoom are set aside, so that the next list opens with the
        // turn that follows.
        events();
        root->nextPage();
        frames(40);
        auto moved = events();
        ASSERT_FALSE(moved.empty()) << "the engine turns again";
        EXPECT_EQ("TRANSITION_STARTED", moved.front());

        // Zoomed in.
        const int shown = Page::displayedPages.front()->id;
        // Zooming a page that is already shown needs no turn first, so 30 frames are enough to
        // reach the zoomed state.
        root->zoom(shown, rt::ValueObject{{"factor", 2}});
        frames(30);
        const auto zoomed = events();
        ASSERT_FALSE(zoomed.empty());
        ASSERT_EQ(CXAPI::ZOOMED, zoomed.back());
        // Goes back to the transition this round began with, so both are tested as the one that
        // ends a zoom and as the one that takes over.
        root->selectTransition(from);
        const auto after = events();
        EXPECT_NE(after.end(), std::find(after.begin(), after.end(), std::string(CXAPI::ZOOM_COMPLETE)));
        EXPECT_FALSE(mg().param("busy").toBoolean());
        // A page returning from a zoom could be left off the stage or turned, so its place and its
        // rotation are both checked.
        for (const auto& page : Page::displayedPages) {
            EXPECT_TRUE(page->stage()) << "page " << page->id << " is on the screen";
            EXPECT_DOUBLE_EQ(0, page->rotation());
        }
        // The curl shows two pages and the slide one, so the current page needs to be among those
        // shown and not the first of them.
        EXPECT_TRUE(std::any_of(Page::displayedPages.begin(), Page::displayedPages.end(),
                                [&](const auto& p) { return p->id == root->currentPage(); }));
        frames(40);
        root->nextPage();
        frames(40);
        auto turned = events();
        ASSERT_FALSE(turned.empty());
        EXPECT_EQ("TRANSITION_STARTED", turned.front());
    }
}

}  // namespace
}  // namespace engine::test
