/*
 * Runs the sliding page transition inside a started engine and checks where the strip comes to
 * rest, which events are sent and in what order, and when pages are swapped for bitmaps. Engine
 * events and flip hooks go into one shared journal, from which events() returns the entries added
 * since its last call. Time passes only when a test advances the virtual clock, so a typical test
 * calls start, gives input or calls an operation, then calls settle and compares. At rest in a
 * left-to-right book, the strip stands at minus the page number times 600.
 */
#include "engine/transitions/PageSlide.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/control/Controller.h"
#include "engine/control/GUI.h"
#include "runtime/display/BitmapData.h"
#include "runtime/input/InputInjector.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PageTestSupport.h"

namespace engine::test {
namespace {

// The length of one frame at 30 frames per second, in milliseconds.
constexpr double kFrameMs = 1000.0 / 30;

// The slide as the engine hosts it: a started engine over a 50-page book of 600 x 800 pages
// (first page 3) in a 1000 x 700 frame, driven through real input routing on the virtual clock.
class PageSlideTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A factory rather than an object, so each selection of the transition can get a new
        // slide.
        Transition::define("PageSlide", [] { return std::make_shared<PageSlide>(); });
        fs::copy(repositorySource(), book.file("Repository.dat"), fs::copy_options::recursive);
        for (const char* hook : {"manualFlipStart", "manualFlipEnd"})
            hooks.set(std::string(hook) + "Hook", rt::ValueFunction([this, hook](const rt::ValueArray& args) {
                          // Kept so that a test can call operations on the argument after the hook
                          // has returned.
                          hookArgument = args.at(0);
                          // Written to the same journal as the engine's events, so a test can
                          // check the order between the two.
                          journal->push_back(std::string(hook) + " " + hookArgument.get("className").toString());
                          return rt::Value();
                      }));
        // This listener belongs to the present root only; freshEngine has to add it again to the
        // root it makes.
        root->addEventListener(CXAPI::REACHED_TARGET, [this](rt::Event&) { arrivals.push_back(clock().now()); });
    }

    // A new engine module in place of the one a test started before.
    void freshEngine() {
        // The old module leaves the stage first. Page and Manager keep state outside the module,
        // so both are reset before the new one is created; otherwise it would start with the pages
        // and manager of the last run.
        stage->removeChild(root);
        Page::dispose();
        Manager::resetInstance();
        root = rt::MovieClip::create<CorvadexV2>();
        for (const char* type : {CXAPI::READY, CXAPI::NEW_PAGE, CXAPI::REACHED_TARGET, CXAPI::TRANSITION_STARTED})
            root->addEventListener(type, [this](rt::Event& e) {
                // An event that carries a parameter is logged with it, as in "NEW_PAGE 4"; any
                // other is logged by its type alone, as in "TRANSITION_STARTED".
                auto* d = dynamic_cast<zentrik::DynamicEvent*>(&e);
                journal->push_back(e.type() + (d ? " " + d->param.toString() : ""));
            });
        root->addEventListener(CXAPI::REACHED_TARGET, [this](rt::Event&) { arrivals.push_back(clock().now()); });
    }

    // Starts the engine on the book's config with `changes` applied ({from, to} replacements);
    // a second call starts a fresh engine.
    void start(bool mobile, std::vector<std::pair<std::string, std::string>> changes = {}) {
        if (started) freshEngine();
        started = true;
        std::string config = readFile(book.file("config.xml"));
        // Replaces the first occurrence only. A text that the config lacks makes replace throw, so
        // a mistyped change cannot pass unnoticed.
        for (const auto& [from, to] : changes) config.replace(config.find(from), from.size(), to);
        book.writeStoredConfig(config);
        rt::Value opts = options(book);
        opts.set("mobile", mobile);
        ASSERT_TRUE(startEngine(opts)) << ::testing::PrintToString(logLines);
        ASSERT_TRUE(slide());
        input = std::make_unique<rt::InputInjector>(stage);
        // Events sent while starting are skipped, so the first events() call reports only what the
        // test itself causes.
        mark = journal->size();
    }

    static rt::Scheduler& clock() { return rt::Scheduler::instance(); }
    // Looked up on each call because a restart or a switch of transition replaces the object. Null
    // if the current transition is of another type.
    std::shared_ptr<PageSlide> slide() { return std::dynamic_pointer_cast<PageSlide>(mg().controller->transition); }
    // In the strip's own units, 600 to a page, before the view's scale is applied.
    double stripX() { return slide()->strip()->x(); }
    // The engine's events and the flip hooks since the last call (renderer calls left out).
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (size_t i = mark; i < journal->size(); ++i) {
            const std::string& e = (*journal)[i];
            if (e.starts_with("NEW_PAGE") || e.starts_with("REACHED_TARGET") || e.starts_with("TRANSITION") ||
                e.starts_with("manualFlip"))
                out.push_back(e);
        }
        // Each entry is reported once: a second call straight after gives an empty list.
        mark = journal->size();
        return out;
    }
    // Runs frames until the strip has arrived (at most 3 s).
    void settle() {
        for (int i = 0; i < 90 && !slide()->state().empty(); ++i) clock().advance(kFrameMs);
        // Runs even if the strip was already at rest, so at least one frame passes on every call.
        clock().advance(kFrameMs);
    }
    // The strip shows exactly the page last announced, which is the current page.
    void expectAtRest(int page) {
        // The position check holds for left-to-right books only: page 3 must stand at -1800. The
        // size is asserted before the first element is read.
        EXPECT_EQ(page, root->currentPage());
        EXPECT_DOUBLE_EQ(-page * 600.0, stripX());
        EXPECT_EQ("", slide()->state());
        ASSERT_EQ(1u, Page::displayedPages.size());
        EXPECT_EQ(page, Page::displayedPages[0]->id);
    }

    // Stage point in the middle of the view.
    static constexpr double kX = 500, kY = 350;

    TempBook book{"pages/slide"};
    std::unique_ptr<rt::InputInjector> input;
    // Clock times of the REACHED_TARGET events, in milliseconds.
    std::vector<double> arrivals;
    rt::Value hookArgument;  // of the latest flip hook
    // Index of the first journal entry that events() has not yet returned.
    size_t mark = 0;
    // Tells start() whether an engine has to be replaced first.
    bool started = false;
};

TEST_F(PageSlideTest, InitFitsAOnePageWindowIntoTheFrame) {
    start(false);
    const auto& view = slide()->view();
    EXPECT_EQ(root->getBookContainer(), view->parent());
    EXPECT_DOUBLE_EQ(0.875, view->scaleX()) << "700 / 800, the smaller fit";
    EXPECT_DOUBLE_EQ(0.875, view->scaleY());
    // At 0.875 the page is 525 wide, which leaves (1000 - 525) / 2 = 237.5 on either side.
    EXPECT_DOUBLE_EQ(237.5, view->x());
    EXPECT_DOUBLE_EQ(0, view->y());
    ASSERT_TRUE(slide()->strip()->mask());
    // The mask lies inside the scaled view, so its size is that of the unscaled page.
    EXPECT_DOUBLE_EQ(600, slide()->strip()->mask()->width());
    EXPECT_DOUBLE_EQ(800, slide()->strip()->mask()->height());
    expectAtRest(3);
    // The pages on both sides of the current one are already made and placed, so a move to either
    // can start at once.
    for (int p : {2, 3, 4}) {
        auto page = Page::madePage(p);
        ASSERT_TRUE(page) << p;
        EXPECT_EQ(slide()->strip(), page->parent()) << p;
        EXPECT_DOUBLE_EQ(p * 600.0, page->x()) << p;
    }

    // Now the width limits the fit: 500 / 600 is smaller than 1000 / 800, so the view fills the
    // width and is centred vertically, at about 166.7.
    mg().gui->updateSize(500, 1000);
    EXPECT_NEAR(500.0 / 600, view->scaleX(), 1e-12);
    EXPECT_DOUBLE_EQ(0, view->x());
    EXPECT_NEAR((1000 - 800 * 500.0 / 600) / 2, view->y(), 1e-9);
}

TEST_F(PageSlideTest, ClickedPageIsThePageOnScreenUnderThePointer) {
    start(false);
    // getClickedPage takes no point and goes by where the pointer is, so the pointer has to be
    // moved first.
    input->move(kX, kY);
    logLines.clear();
    auto page = Page::getClickedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(3, page->id);
    EXPECT_EQ((std::vector<std::string>{"checking 3", "result: 3"}), logLines);
    // The window spans 237.5 to 762.5, so 100 is inside the frame but left of the book.
    input->move(100, kY);  // beside the one-page window
    EXPECT_EQ(nullptr, Page::getClickedPage());
    EXPECT_EQ("result: null", logLines.back());
}

TEST_F(PageSlideTest, BestFitNeverScalesTheBookAboveOne) {
    start(false, {{"<preserveBestFit>false", "<preserveBestFit>true"}});
    // Without the limit the scale would be 2000 / 800 = 2.5. Held at 1, the page is centred at
    // (2000 - 600) / 2 and (2000 - 800) / 2.
    mg().gui->updateSize(2000, 2000);
    EXPECT_DOUBLE_EQ(1, slide()->view()->scaleX());
    EXPECT_DOUBLE_EQ(700, slide()->view()->x());
    EXPECT_DOUBLE_EQ(600, slide()->view()->y());
}

// One step of a chain of moves, with the page it must reach and how long it may take on each
// platform.
struct Move {
    const char* what;
    std::function<void(CXAPI&)> call;
    int target;
    double desktopSeconds;
    double mobileSeconds;
};

// From page 3: each move starts where the one before it arrived.
const Move kMoves[] = {
    {"next page, one page on", [](CXAPI& api) { api.nextPage(); }, 4, 0.47, 0.235},
    {"go-to 40 pages on", [](CXAPI& api) { api.gotoPage(44); }, 44, 1.5, 0.75},
    {"quick go-to", [](CXAPI& api) { api.gotoPage(43, true); }, 43, 0.25, 0.25},
    {"go-to 6 pages back", [](CXAPI& api) { api.gotoPage(37); }, 37, 0.82, 0.41},
    {"previous page", [](CXAPI& api) { api.prevPage(); }, 36, 0.47, 0.235},
};

// The desktop figures fit 0.4 s plus 0.07 s per page: 0.47 for one page and 0.82 for six. Forty
// pages would need 3.2 s and stop at the cap of 1.5. Mobile takes half of each, except that a
// quick go-to takes 0.25 s on both.
TEST_F(PageSlideTest, MovesTakeLongerWithDistanceUpToTheirCap) {
    for (bool mobile : {false, true}) {
        // The second round gets a fresh engine, so the chain starts from page 3 again.
        start(mobile);
        for (const Move& m : kMoves) {
            arrivals.clear();
            const double began = clock().now();
            m.call(*root);
            settle();
            // On mobile a move from rest can first announce the page it leaves, which adds an
            // arrival at the very start. The last entry is therefore the one that is timed.
            ASSERT_FALSE(arrivals.empty()) << m.what;
            const double seconds = mobile ? m.mobileSeconds : m.desktopSeconds;
            // The tween ends at the first frame at or after its duration.
            EXPECT_GE(arrivals.back() - began, seconds * 1000 - 1e-6) << m.what << (mobile ? " (mobile)" : "");
            EXPECT_LT(arrivals.back() - began, seconds * 1000 + kFrameMs + 1e-6) << m.what;
            expectAtRest(m.target);
        }
    }
}

TEST_F(PageSlideTest, EventsOfCalledMovesOnDesktopAndMobile) {
    start(false);
    root->nextPage();
    // Read before the clock advances: the start is announced inside the call itself, the page only
    // on arrival.
    EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, events());
    settle();
    EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 4", "REACHED_TARGET 4"}), events());
    root->gotoPage(4);
    settle();
    EXPECT_TRUE(events().empty()) << "a desktop go-to the page at rest makes no move";

    // Targets outside the book are clamped: -3 leads to page 0, and 55 further down leads to 49,
    // the last of 50 pages.
    root->gotoPage(-3);
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 0", "REACHED_TARGET 0"}), events());
    root->prevPage();
    settle();
    EXPECT_TRUE(events().empty()) << "nothing before page 0";
    root->gotoPage(55);
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 49", "REACHED_TARGET 49"}), events());
    root->nextPage();
    settle();
    EXPECT_TRUE(events().empty()) << "nothing after the last page";
    expectAtRest(49);
}

TEST_F(PageSlideTest, MobileAnnouncesTheCurrentPageBeforeAMoveFromRest) {
    start(true);
    root->nextPage();
    // The first two events name page 3, the page being left, and come within the call, before any
    // frame has run.
    EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 3", "REACHED_TARGET 3", "TRANSITION_STARTED"}), events());
    settle();
    EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 4", "REACHED_TARGET 4"}), events());
    root->gotoPage(4);
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 4", "REACHED_TARGET 4"}), events())
        << "on mobile a go-to the current page still moves and arrives";
}

TEST_F(PageSlideTest, DragStartsBeyondFiftyPixelsAndIsLimitedToOnePageAndTwenty) {
    for (bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        start(mobile);
        input->press(kX, kY);
        // The hook fires on the press alone, before it is known whether a drag will follow.
        EXPECT_EQ(std::vector<std::string>{"manualFlipStart PageSlide"}, events());
        input->move(kX - 50, kY);
        input->move(kX + 50, kY);
        EXPECT_DOUBLE_EQ(-1800, stripX()) << "50 px either way never moves the strip";
        EXPECT_EQ("", slide()->state());

        // The limit is strict: 50 pixels leave the strip alone, 51 start the drag. The strip then
        // follows the whole 51 and not just the one pixel beyond the limit.
        input->move(kX - 51, kY);
        EXPECT_EQ("drag", slide()->state());
        // Stage pixels, not divided by the view's scale; desktop goes half the way each move.
        EXPECT_DOUBLE_EQ(mobile ? -1851 : -1825.5, stripX());
        // On desktop each move halves the distance left to the limit. From -1825.5 to -2420 that
        // is 594.5, and 30 halvings bring it to about 0.00000055, just inside the tolerance below.
        // Fewer moves would miss it.
        for (int i = 0; i < 30; ++i) input->move(kX - 2000, kY);
        EXPECT_NEAR(-1800 - 620, stripX(), 1e-6) << "at most the page width plus 20";
        for (int p : {3, 4, 2}) EXPECT_TRUE(Page::madePage(p)->cached()) << "page " << p << " drawn at full height";
        EXPECT_EQ(800, Page::madePage(4)->flattenedContent->bitmapData()->height());
        EXPECT_EQ(nullptr, Page::madePage(4)->content->parent()) << "the moving pages show their bitmaps";

        // The start of the slide is announced before the end hook of the flip, both within the
        // release.
        input->release(kX - 2000, kY);
        EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "manualFlipEnd PageSlide"}), events());
        settle();
        EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 4", "REACHED_TARGET 4"}), events());
        expectAtRest(4);
        // settle has already run one frame past the end of the slide; 50 ms more goes beyond the
        // 40 ms after which the bitmaps are put away.
        clock().advance(50);
        EXPECT_EQ(Page::madePage(4)->container, Page::madePage(4)->content->parent())
            << "40 ms after the arrival the pages are live again";
    }
}

TEST_F(PageSlideTest, DragReleasedWithinHalfAPageSlidesBackAndAnnouncesTheSamePage) {
    for (bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        start(mobile);
        // 250 pixels stay below 300, half a page, so page 3 is still the nearest. On desktop the
        // strip trails the pointer and has moved even less.
        input->drag({kX, kY}, {kX - 250, kY}, 10, 10);
        // The pointer is already up here. The state stays "drag" while the strip slides back,
        // which is what makes settle wait for it.
        EXPECT_EQ("drag", slide()->state());
        EXPECT_EQ((std::vector<std::string>{"manualFlipStart PageSlide", "TRANSITION_STARTED", "manualFlipEnd PageSlide"}),
                  events());
        settle();
        EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 3", "REACHED_TARGET 3"}), events());
        expectAtRest(3);
    }
}

TEST_F(PageSlideTest, ATapOnTheBookAtRestMakesNoMove) {
    start(false);
    input->click(kX, kY);
    settle();
    // No end hook follows a tap, because its release starts no move.
    EXPECT_EQ(std::vector<std::string>{"manualFlipStart PageSlide"}, events());
    expectAtRest(3);
    // The hook's argument is the transition itself: its operations move the book.
    hookArgument.get("nextPage").call();
    settle();
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 4", "REACHED_TARGET 4"}), events());
}

TEST_F(PageSlideTest, PressDuringAMoveHaltsItAndItsReleaseFinishesItOnTheMostVisiblePage) {
    // A desktop move of one page lasts 470 ms. Stopped after 60 ms, the strip still shows more of
    // page 3; after 300 ms it shows more of page 4.
    struct Case {
        const char* what;
        double runMs;
        int mostVisible;
    };
    for (const Case c : {Case{"early", 60, 3}, Case{"late", 300, 4}}) {
        SCOPED_TRACE(c.what);
        start(false);
        root->nextPage();
        clock().advance(c.runMs);
        input->press(kX, kY);
        const double halted = stripX();
        // The strip must stand strictly between the rest positions of pages 3 and 4, or the press
        // would not have caught a move under way.
        EXPECT_LT(halted, -1800);
        EXPECT_GT(halted, -2400);
        // Far longer than the rest of the move would need, so a strip that was still sliding would
        // have arrived by now.
        clock().advance(1000);
        EXPECT_DOUBLE_EQ(halted, stripX()) << "the strip stays where the press caught it";
        EXPECT_EQ(c.mostVisible, slide()->getMostVisiblePage());
        input->release(kX, kY);
        settle();
        const auto seen = events();
        ASSERT_GE(seen.size(), 2u);
        // Only the last two events are compared: the start of the move and the flip hooks come
        // before them.
        EXPECT_EQ("NEW_PAGE " + std::to_string(c.mostVisible), seen[seen.size() - 2]);
        EXPECT_EQ("REACHED_TARGET " + std::to_string(c.mostVisible), seen.back());
        expectAtRest(c.mostVisible);
    }
}

TEST_F(PageSlideTest, PressDuringAMoveThenDragGoesOnFromWhereTheStripHalted) {
    start(true);
    root->nextPage();
    clock().advance(100);
    input->press(kX, kY);
    const double halted = stripX();
    input->move(kX + 100, kY);
    // Mobile follows the pointer one to one, so 100 pixels show up in full, counted from the
    // halted position and not from a page's rest position.
    EXPECT_DOUBLE_EQ(halted + 100, stripX());
    input->release(kX + 100, kY);
    settle();
    const auto seen = events();
    // Which page wins depends on where the strip halted, so the arrival is compared with the
    // current page rather than a fixed number.
    EXPECT_EQ("REACHED_TARGET " + std::to_string(root->currentPage()), seen.back());
    expectAtRest(root->currentPage());
}

TEST_F(PageSlideTest, GotoTheCurrentPageDuringAMoveArrivesThere) {
    start(false);
    root->nextPage();
    clock().advance(150);
    root->gotoPage(3);
    settle();
    // At rest this go-to would do nothing on desktop, but during a move it starts a second one
    // back to page 3. The interrupted move never announces page 4.
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "TRANSITION_STARTED", "NEW_PAGE 3", "REACHED_TARGET 3"}),
              events());
    expectAtRest(3);
}

// Whatever the mix of calls and input, every started move ends with an arrival at rest.
TEST_F(PageSlideTest, EveryStartedMoveEndsWithItsArrival) {
    // Each step looks up input and the current page when it runs, not when the list is built. This
    // matters because start() puts a new injector in place for each platform.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"next", [this] { root->nextPage(); }},
        {"next twice", [this] { root->nextPage(); root->nextPage(); }},
        {"prev", [this] { root->prevPage(); }},
        {"goto 10", [this] { root->gotoPage(10); }},
        {"goto current", [this] { root->gotoPage(root->currentPage()); }},
        {"quick goto 2", [this] { root->gotoPage(2, true); }},
        {"tap", [this] { input->click(kX, kY); }},
        {"short drag", [this] { input->drag({kX, kY}, {kX - 120, kY}, 4, 5); }},
        {"long drag back", [this] { input->drag({kX, kY}, {kX + 500, kY}, 4, 5); }},
    };
    for (bool mobile : {false, true}) {
        start(mobile);
        // All 81 ordered pairs run on one engine, each from the page where the pair before it came
        // to rest.
        for (const auto& [first, a] : steps)
            for (const auto& [second, b] : steps) {
                SCOPED_TRACE(std::string(mobile ? "mobile: " : "desktop: ") + first + ", then " + second);
                a();
                // Every move made by a call lasts at least 235 ms, so after 120 ms the second step
                // meets such a move halfway.
                clock().advance(120);
                b();
                settle();
                const auto seen = events();
                // Searched from the end, so that base() below points just past the last start and
                // the range holds only what followed it.
                const auto lastStart = std::find(seen.rbegin(), seen.rend(), "TRANSITION_STARTED");
                // Some pairs start nothing, such as two taps; these only have to leave the book at
                // rest.
                if (lastStart != seen.rend()) {
                    const auto after = std::vector<std::string>(lastStart.base(), seen.end());
                    const std::string arrival = "REACHED_TARGET " + std::to_string(root->currentPage());
                    EXPECT_NE(std::find(after.begin(), after.end(), arrival), after.end());
                    EXPECT_EQ(arrival, seen.back());
                }
                expectAtRest(root->currentPage());
            }
    }
}

TEST_F(PageSlideTest, RightToLeftBooksLieMirrored) {
    start(true, {{"<rtl>false", "<rtl>true"}});
    // Page 3 lies at -2400 and the strip at +2400, so the two cancel out in the window. The sign
    // is opposite to that of expectAtRest, which is why this test compares positions itself.
    EXPECT_DOUBLE_EQ(4 * 600, stripX()) << "page 3 shows at offset (3 + 1) x width";
    EXPECT_DOUBLE_EQ(-4 * 600, Page::madePage(3)->x());
    // 400 pixels are more than half a page, enough to complete the move.
    input->drag({kX, kY}, {kX + 400, kY}, 5, 5);
    settle();
    EXPECT_EQ(4, root->currentPage()) << "dragging to the right brings the next page";
    EXPECT_DOUBLE_EQ(5 * 600, stripX());
    root->prevPage();
    settle();
    EXPECT_EQ(3, root->currentPage());
    EXPECT_DOUBLE_EQ(4 * 600, stripX());
}

TEST_F(PageSlideTest, MobileKeepsTheNeighboursReadyAsBitmapsAndDropsTheOthers) {
    start(true);
    // Caching runs in steps: page 3 after 2000 ms, page 4 after 3000 and page 2 after 4000.
    // Stopping at 1999 shows that nothing is drawn early.
    clock().advance(1999);
    EXPECT_FALSE(Page::madePage(3)->cached());
    clock().advance(1);
    EXPECT_TRUE(Page::madePage(3)->cached()) << "2 s after the page was laid out";
    EXPECT_FALSE(Page::madePage(4)->cached());
    clock().advance(1000);
    EXPECT_TRUE(Page::madePage(4)->cached());
    clock().advance(1000);
    EXPECT_TRUE(Page::madePage(2)->cached());
    EXPECT_EQ(400, Page::madePage(2)->flattenedContent->bitmapData()->height()) << "the default height";
    // The current page and its two neighbours, and no others.
    EXPECT_EQ(3u, Page::cachedPages().size());

    // Neither page 3 nor page 6 has to wait for a drawing: the one moves as the bitmap it has, the
    // other with its live content.
    root->gotoPage(6, true);
    EXPECT_EQ(nullptr, Page::madePage(3)->content->parent()) << "the current page moves as its bitmap";
    EXPECT_EQ(Page::madePage(6)->container, Page::madePage(6)->content->parent()) << "no bitmap yet: live";
    settle();
    // Together with the extra frame in settle, this passes the delay after which the moving pages
    // go live and distant bitmaps are dropped.
    clock().advance(45);
    EXPECT_FALSE(Page::madePage(2)->cached()) << "far from page 6: its bitmap went";
    EXPECT_FALSE(Page::madePage(3)->cached());
    // Dropping a bitmap must put the content back in its container, or the page would be blank
    // when shown again.
    for (int p : {2, 3, 4}) EXPECT_EQ(Page::madePage(p)->container, Page::madePage(p)->content->parent()) << p;
    clock().advance(2000);
    EXPECT_TRUE(Page::madePage(6)->cached()) << "caching starts again around the new page";
}

TEST_F(PageSlideTest, DisabledNavigationIgnoresPressesWhileCallsStillMove) {
    start(true);
    root->disableNavigation();
    input->drag({kX, kY}, {kX - 400, kY}, 5, 5);
    settle();
    // Not even the press hook was called, so the input was stopped before a flip could begin.
    EXPECT_TRUE(events().empty());
    expectAtRest(3);
    root->nextPage();
    settle();
    expectAtRest(4);
    root->enableNavigation();
    input->drag({kX, kY}, {kX - 400, kY}, 5, 5);
    settle();
    expectAtRest(5);
}

TEST_F(PageSlideTest, AReleaseAfterNavigationWentOffStillEndsTheMoveItsPressHalted) {
    start(false);
    root->nextPage();
    clock().advance(300);
    // The press comes while navigation is still on, so it halts the move at 300 ms, when page 4 is
    // the most visible.
    input->press(kX, kY);
    root->disableNavigation();
    input->move(kX - 200, kY);
    EXPECT_EQ("next", slide()->state()) << "moves are ignored while input is off";
    // The release has to be handled even with navigation off; otherwise the strip would stay
    // halted between two pages. It ends on page 4 because the ignored drag of 200 pixels changed
    // nothing.
    input->release(kX - 200, kY);
    settle();
    const auto seen = events();
    EXPECT_EQ("REACHED_TARGET 4", seen.back());
    expectAtRest(4);
}

TEST_F(PageSlideTest, SwitchingTransitionsMidMoveEndsTheOldSlideAndShowsTheCurrentPage) {
    start(false);
    // Holding the old slide keeps it alive after the switch, so that its emptied view and strip
    // can be checked.
    auto old = slide();
    root->nextPage();
    clock().advance(100);
    // Choosing the same transition again still makes a new slide. The cut-off move had not
    // arrived, so the current page is still 3.
    root->selectTransition("PageSlide");
    EXPECT_EQ(nullptr, old->view()->parent());
    EXPECT_EQ(0, old->strip()->numChildren());
    EXPECT_NE(old, slide());
    expectAtRest(3);
    // Skips what was logged up to the switch, so that the check below sees only events sent after
    // it.
    mark = journal->size();
    settle();
    EXPECT_TRUE(events().empty()) << "the ended slide announces nothing more";
    input->drag({kX, kY}, {kX - 400, kY}, 5, 5);
    settle();
    EXPECT_EQ(4, root->currentPage()) << "the new slide takes the input";
}

}  // namespace
}  // namespace engine::test
