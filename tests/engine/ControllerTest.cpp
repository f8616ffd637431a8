/*
 * Runs a started engine against a temporary book and checks how the controller handles page loads,
 * the interaction stack, root events, config values, text search and disposal. A test calls
 * start(), then drives the current transition with arrive() or move(), or calls the root directly.
 * Results are read from shared records: the journal of events, logLines, the transition's list of
 * calls and Page's static queues and page lists. Tests on events note the journal's size before
 * they act and compare only what was added after it, so the place of that line decides which
 * events count.
 */
#include "engine/control/Controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "engine/Params.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

// The book is written and stored before the engine starts, and the fixture keeps it so that a test
// can restart with options(*book). The static helpers turn Page's lists into sorted sets of page
// numbers, which lets two queues be compared without regard to loading order.
class ControllerTest : public EngineTest {
protected:
    // The assertion returns from this helper only, so after a failed start the calling test still
    // runs on. The collected log lines are printed with the failure.
    void start(const char* fixture = "basic") {
        book = std::make_unique<TempBook>(fixture);
        book->storeConfigXml();
        ASSERT_TRUE(startEngine(options(*book))) << ::testing::PrintToString(logLines);
    }

    // Looked up through the manager at each call and dereferenced unchecked, so it needs a manager
    // that already has a controller.
    Controller& controller() { return *mg().controller; }

    // Pages first..last made, each with a renderer object of its own.
    void makePages(int first, int last) {
        // Both ends are included: makePages(0, 12) makes 13 pages.
        for (int no = first; no <= last; ++no) {
            auto page = root->getPage(no);
            ASSERT_NE(nullptr, page) << no;
            // A page that already has a renderer keeps it, so the range may cover pages made
            // earlier.
            if (!page->pageInter) page->pageInter = std::make_shared<FakePageRenderer>(no, journal);
        }
    }

    // The pages whose loader in `queue` is still queued.
    static std::set<int> queued(const std::shared_ptr<zentrik::SequentialLoader>& queue, bool high) {
        std::set<int> out;
        // The list is indexed by page number and may hold null entries, hence the check before a
        // page is used.
        for (const auto& page : Page::pages())
            if (page) {
                // A page may have no loader of the chosen kind, for example when no high-res load
                // was asked for. Such a page is left out of the set.
                const auto& loader = high ? page->highLoader() : page->normalLoader();
                if (loader && queue->inQueue(loader)) out.insert(page->id);
            }
        return out;
    }

    // `kept` and the page whose load is under way (a running load is never cancelled).
    static std::set<int> withRunning(std::set<int> kept, const std::shared_ptr<zentrik::DynamicLoader>& running,
                                     bool high) {
        // The null check on `running` matters: without it, an idle queue would match each page
        // that has no loader, since both pointers are null, and the expected set would grow
        // wrongly.
        for (const auto& page : Page::pages())
            if (page && running && (high ? page->highLoader() : page->normalLoader()) == running) kept.insert(page->id);
        return kept;
    }

    // The journal from `from` on, without the renderer's load notices.
    std::vector<std::string> eventsSince(size_t from) const {
        std::vector<std::string> out;
        for (const std::string& e : since(from))
            if (e.rfind("prepare", 0) != 0 && e.rfind("start", 0) != 0) out.push_back(e);
        return out;
    }

    // Owned by the fixture so that it outlives start(). Calling start() again replaces it.
    std::unique_ptr<TempBook> book;
};

// --- load cancelling and the interaction stack

// Pages 4 and 7 have a normal and a later high-res load: both stay.
TEST_F(ControllerTest, ANewSpreadKeepsTheLoadsOfItsPagesAndOneNeighbourEachSide) {
    start();
    // Gives pages a plain sprite as preloader. The check at the end of this test needs a real
    // object, because it tells a hidden preloader from a missing one.
    mg().addClassAsset(Page::PRELOADER_NORMAL, rt::Value(rt::ValueFunction([](const rt::ValueArray&) {
                           return rt::Value(std::static_pointer_cast<rt::DisplayObject>(std::make_shared<rt::Sprite>()));
                       })));
    makePages(0, 12);
    for (int no : {0, 3, 4, 7, 9}) root->getPage(no)->loadHighRes(0.0);
    // Lets work that is already scheduled run before the queues are counted.
    rt::Scheduler::instance().runPending();
    ASSERT_EQ(13u, queued(Page::pageLoader, false).size()) << "every page's file waits or loads";
    const std::set<int> highBefore = queued(Page::highPageLoader, true);
    ASSERT_EQ((std::set<int>{0, 3, 4, 7, 9}), highBefore);
    // The running loaders are noted before the arrival, because they are what the new spread
    // cannot remove. Read afterwards, they could already be different ones.
    const auto runningNormal = Page::pageLoader->currentLoader();
    const auto runningHigh = Page::highPageLoader->currentLoader();

    transition().arrive(rt::ValueArray{5, 6});

    EXPECT_EQ(5, root->currentPage());
    // The spread 5,6 with one neighbour on each side gives 4 to 7. In the high-res queue only 4
    // and 7 of those had a load, so 0, 3 and 9 go unless one of them is running.
    EXPECT_EQ(withRunning({4, 5, 6, 7}, runningNormal, false), queued(Page::pageLoader, false));
    EXPECT_EQ(withRunning({4, 7}, runningHigh, true), queued(Page::highPageLoader, true));

    // A page whose loads were all dropped shows no preloader.
    const std::set<int> normal = queued(Page::pageLoader, false), high = queued(Page::highPageLoader, true);
    int dropped = 0;
    for (int no = 0; no <= 12; ++no) {
        // A page with a load left in either queue may still show its preloader, so only pages
        // absent from both are checked.
        if (normal.contains(no) || high.contains(no)) continue;
        ++dropped;
        const auto page = Page::pages().at(size_t(no));
        EXPECT_TRUE(page->preloader && !page->preloader->parent()) << "page " << no << " still shows its preloader";
    }
    // Of 13 pages, 4 to 7 are kept, and the running normal and running high-res loads hold one
    // further page each: 13 - 4 - 2 = 7. The count also proves that the loop above checked
    // something.
    EXPECT_EQ(dropped, 7);
}

// Page 0 has no neighbour before it, so the kept range is cut to 0 and 1 instead of reaching page
// -1.
TEST_F(ControllerTest, PageZeroKeepsItselfAndPageOne) {
    start();
    makePages(0, 5);
    const auto running = Page::pageLoader->currentLoader();
    transition().arrive(0);
    EXPECT_EQ(withRunning({0, 1}, running, false), queued(Page::pageLoader, false));
}

TEST_F(ControllerTest, TheSixteenthDistinctPageFlushesTheLeastRecentlyShown) {
    start();  // the start showed page 2
    makePages(0, 19);
    // Page 2 is left out because the start already put it in the stack. These 14 pages bring the
    // stack to its limit of 15, with 2 as the oldest entry.
    for (int no : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) transition().arrive(no);
    EXPECT_EQ(15u, controller().interactionStack().size());
    size_t from = journal->size();
    transition().arrive(5);  // already in the stack: moves to the newest end
    EXPECT_EQ(5, controller().interactionStack().back());
    // Captures `from` by reference, so each later assignment to it moves the window that the next
    // call reads.
    auto flushes = [&] {
        std::vector<std::string> out;
        for (const std::string& e : since(from))
            if (e.rfind("flush", 0) == 0) out.push_back(e);
        return out;
    };
    EXPECT_TRUE(flushes().empty());

    from = journal->size();
    // Page 15 is the sixteenth distinct page. Page 2 is flushed and 0 becomes the oldest, while 5
    // is out of danger because it was just shown again.
    transition().arrive(15);
    EXPECT_EQ(std::vector<std::string>{"flush 2"}, flushes());
    EXPECT_EQ(0, controller().interactionStack().front());

    from = journal->size();
    // A spread adds both of its pages, so two old ones must go, and they are flushed oldest first.
    // The stack ends at 15 again, not at 16.
    transition().arrive(rt::ValueArray{16, 17});
    EXPECT_EQ((std::vector<std::string>{"flush 0", "flush 1"}), flushes());
    EXPECT_EQ(15u, controller().interactionStack().size());
}

// The start shows 2 and the arrival adds 7, giving 2,7. The restart shows 2 again, which moves it
// to the newest end, so 7,2 proves that the old entries were kept and not rebuilt.
TEST_F(ControllerTest, TheStackSurvivesARestartAndDisposeEmptiesIt) {
    start();
    transition().arrive(7);
    root->start(options(*book));
    ASSERT_TRUE(waitForReady());
    EXPECT_EQ((std::vector<int>{7, 2}), controller().interactionStack());
    root->dispose();
    EXPECT_TRUE(controller().interactionStack().empty());
}

// --- root events

TEST_F(ControllerTest, AMoveAnnouncesItsStartThenThePageAfterItsItemsStarted) {
    start();
    // Page 3 is made before the journal is marked, so whatever its making records stays out of the
    // comparison.
    root->getPage(3);
    const size_t from = journal->size();
    transition().move(3);
    // The whole sequence is compared, so an extra or repeated event fails as well as a wrong
    // order. NEW_PAGE follows the showing of the page, and REACHED_TARGET comes last, after the
    // zoom is reset.
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "stopAll", "show 3", "NEW_PAGE 3", "zoomOut 3",
                                        "REACHED_TARGET 3"}),
              eventsSince(from));
    EXPECT_EQ("showPage 3", transition().calls.back()) << "the page is laid out again, unannounced";
}

TEST_F(ControllerTest, ASpreadIsAnnouncedAsTheSameList) {
    start();
    std::vector<rt::Value> params;
    // One handler listens to both event types and stores their parameters in one list, so a single
    // arrival must add exactly two entries.
    for (const char* type : {CXAPI::NEW_PAGE, CXAPI::REACHED_TARGET})
        root->on<zentrik::DynamicEvent>(type, [&](zentrik::DynamicEvent& e) { params.push_back(e.param); });
    transition().arrive(rt::ValueArray{5, 6});
    ASSERT_EQ(2u, params.size());
    for (const rt::Value& p : params) {
        ASSERT_TRUE(p.isArray());
        EXPECT_EQ("5,6", p.toString());
    }
    // An arrival with an empty list must fire neither event and must leave the current page at 5,
    // the first page of the last spread.
    transition().arrive(rt::Value::array());
    EXPECT_EQ(2u, params.size()) << "an empty list names no page";
    EXPECT_EQ(5, root->currentPage());
}

TEST_F(ControllerTest, ListenOnceHearsOneArrival) {
    start();
    int heard = 0;
    // The last argument makes this listener end after its first call. The second listener omits it
    // and hears both arrivals, which shows that the second arrival did fire.
    controller().listen(TransitionEvents::TARGET_REACHED, [&](rt::Event&) { ++heard; }, true);
    int always = 0;
    controller().listen(TransitionEvents::TARGET_REACHED, [&](rt::Event&) { ++always; });
    transition().arrive(4);
    transition().arrive(5);
    EXPECT_EQ(1, heard);
    EXPECT_EQ(2, always);
}

TEST_F(ControllerTest, AnEndedTransitionIsNotHeard) {
    start();
    // This copy keeps the replaced transition alive, so that it can still fire after the switch.
    auto old = transitions.back();
    root->selectTransition("PageSlide");
    // Marked after the switch, because the switch itself writes to the journal. From here on the
    // old transition's arrival must add nothing.
    const size_t from = journal->size();
    old->arrive(9);
    EXPECT_TRUE(old->ended);
    EXPECT_TRUE(since(from).empty());
}

// --- transitions by name

struct TransitionNameCase {
    const char* element;  // the config's transition element, or none
    const char* logged;   // a part of the log line, or none
};

TEST_F(ControllerTest, AnUnknownOrAbsentTransitionFallsBackToTheSlide) {
    const TransitionNameCase cases[] = {
        {"<transition>PageSlide</transition>", nullptr},
        {"", "the config names no transition; using PageSlide"},
        {"<transition></transition>", "the config names no transition; using PageSlide"},
        {"<transition>PageCurl</transition>", "transition \"PageCurl\" is not built in; using PageSlide"},
        {"<transition>Curl</transition>", "transition \"Curl\" is not built in; using PageSlide"},
    };
    for (const TransitionNameCase& c : cases) {
        SCOPED_TRACE(c.element);
        // Each case needs an engine and records of its own, so the fixture is taken down and set
        // up by hand. Otherwise earlier log lines and transitions would count in the checks below.
        TearDown();
        SetUp();
        TempBook b("basic");
        b.writeStoredConfig(std::string("<config><pages>4</pages>") + c.element + "</config>");
        ASSERT_TRUE(startEngine(options(b)));
        ASSERT_EQ(1u, transitions.size());
        // Works in both directions: a known name must log nothing that mentions a transition, and
        // the other cases must log something.
        EXPECT_EQ(c.logged != nullptr, logged("transition")) << ::testing::PrintToString(logLines);
        // The first operand keeps a null text from being passed to logged().
        EXPECT_TRUE(!c.logged || logged(c.logged)) << ::testing::PrintToString(logLines);
    }
}

TEST_F(ControllerTest, WithoutAnyTransitionTheStartStopsAndSaysSo) {
    // Replaces the fallback's own factory with an empty one, so there is nothing left to fall back
    // to. It has to happen before the engine starts.
    Transition::define("PageSlide", {});
    TempBook b("basic");
    b.storeConfigXml();
    EXPECT_FALSE(startEngine(options(b)));
    // Gives delayed work time to run, so a late READY would be caught too.
    rt::Scheduler::instance().advance(100);
    EXPECT_EQ(0u, readyCount());
    EXPECT_TRUE(logged("transition PageSlide is not built in: no page can be shown"));
}

TEST_F(ControllerTest, StartAndSwitchHandTheSetUpAndShowTheCurrentPage) {
    start();
    const TransitionSetup& s = transition().setup;
    EXPECT_EQ(&mg(), s.mg);
    EXPECT_EQ(root->getBookContainer(), s.root);
    EXPECT_EQ(600, s.width);
    EXPECT_EQ(800, s.height);
    EXPECT_EQ(20, s.pages);
    EXPECT_FALSE(s.rtl);
    EXPECT_TRUE(s.bestfit);
    // The first layout is marked as such, and the page is then laid out a second time. The order
    // shows that init comes before both.
    EXPECT_EQ((std::vector<std::string>{"init", "showPage 2 first", "showPage 2"}), transition().calls);

    transition().arrive(6);
    const size_t from = journal->size();
    root->selectTransition("PageFlip");
    EXPECT_TRUE(logged("transition \"PageFlip\" is not built in; using PageSlide"));
    // The unknown name still leads to a new transition object: the old slide is ended and a second
    // one takes over at page 6.
    EXPECT_EQ(2u, transitions.size());
    EXPECT_TRUE(transitions.front()->ended);
    // Index 1, because the first call a new transition receives is init.
    EXPECT_EQ("showPage 6 first", transition().calls.at(1));
    EXPECT_EQ((std::vector<std::string>{"stopAll", "NEW_PAGE 6"}), eventsSince(from)) << "a switch only lays out";
}

// --- making pages

TEST_F(ControllerTest, APageGetsItsPropertiesFromTheConfig) {
    start();
    const PageProperties p = controller().pageProperties(4);
    EXPECT_EQ(4, p.page);
    EXPECT_EQ(600, p.width);
    EXPECT_EQ(800, p.height);
    EXPECT_EQ("file", p.source);
    EXPECT_EQ("p", p.pattern);
    EXPECT_EQ(3, p.zeroPad);
    EXPECT_EQ("png", p.ext);
    EXPECT_EQ(1, p.pagesOffset);
    EXPECT_EQ(20, p.pages);
    EXPECT_EQ("vector", p.pagetype);
    EXPECT_EQ("", p.lpagetype);
    EXPECT_STREQ("cover", p.exception.child("filename").text().get()) << "the last exception of a page counts";
    EXPECT_EQ(1u, p.pageAudio.size());
    // A page without a display element gets an empty node, which tests as false.
    EXPECT_FALSE(p.interaction);
    EXPECT_NE(nullptr, controller().pageProperties(3).interaction.child("btn")) << "the last display element counts";

    // The edits below change the live config document. pageProperties reads it again at each call,
    // so they take effect without a restart.
    pugi::xml_node attr = mg().configXML()->document_element().child("content").child("attr");
    attr.remove_child("ext");
    // An empty digits element leaves zeroPad without a value, which is not the same as padding to
    // 0 digits.
    attr.child("digits").text().set("");
    const PageProperties plain = controller().pageProperties(0);
    EXPECT_EQ("mod", plain.ext) << "page files default to module files";
    EXPECT_FALSE(plain.zeroPad);

    // The book has 20 pages, numbered 0 to 19, so 20 and -1 are the nearest numbers outside it on
    // each side.
    EXPECT_EQ(nullptr, controller().preparePage(20));
    EXPECT_EQ(nullptr, controller().preparePage(-1));
    EXPECT_FALSE(root->getPageProperties(20));
}

// Numbers that size or index something are bounded: a hostile config costs no memory and no
// undefined arithmetic, and each replaced value is logged once with its element.
TEST_F(ControllerTest, ConfigNumbersThatSizeOrIndexSomethingAreBounded) {
    start();
    pugi::xml_node config = mg().configXML()->document_element();
    auto set = [&](const char* path, const char* text) { config.first_element_by_path(path).text().set(text); };
    struct Case {
        const char* element;
        const char* text;
        // Returning double lets whole numbers, optional values and sizes share one table. The
        // zeroPad readers dereference an optional, so their cases need a digits text that yields a
        // value.
        std::function<double()> read;
        double expected;
        const char* logged;  // nullptr: nothing
    };
    // The limits act on each end: -4 pages become 0 and a width of 1e9 becomes 20000. An empty or
    // zero height is not raised to the lower limit of 1 but gives 0, which stands for no size.
    const Case cases[] = {
        {"content/attr/digits", "2000000000", [&] { return *controller().pageProperties(0).zeroPad; }, 12,
         "<content/attr/digits> \"2000000000\" is outside 0 to 12; using 12"},
        {"content/attr/digits", "5", [&] { return *controller().pageProperties(0).zeroPad; }, 5, nullptr},
        {"pagesOffset", "2147483647", [&] { return controller().pageProperties(5).pagesOffset; }, 1000000,
         "<pagesOffset> \"2147483647\" is outside -1000000 to 1000000; using 1000000"},
        {"pagesOffset", "-2147483648", [&] { return controller().pageProperties(5).pagesOffset; }, -1000000,
         "<pagesOffset> \"-2147483648\""},
        {"pages", "2147483647", [&] { return controller().pageProperties(0).pages; }, 100000,
         "<pages> \"2147483647\" is outside 0 to 100000; using 100000"},
        {"pages", "-4", [&] { return controller().pageProperties(0).pages; }, 0, "<pages> \"-4\""},
        {"height", "", [&] { return controller().pageProperties(0).height; }, 0, "<height> \"\" is missing"},
        {"height", "0", [&] { return controller().pageProperties(0).height; }, 0,
         "<height> \"0\" is not a number above 0"},
        {"width", "1e9", [&] { return controller().pageProperties(0).width; }, 20000,
         "<width> \"1e9\" is outside 1 to 20000; using 20000"},
        {"width", "600", [&] { return controller().pageProperties(0).width; }, 600, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.text);
        set(c.element, c.text);
        // Cleared for each case, so the count below covers this element's text alone.
        logLines.clear();
        ASSERT_EQ(c.read(), c.expected);
        if (c.logged) {
            EXPECT_TRUE(logged(c.logged)) << ::testing::PrintToString(logLines);
            // The second read finds the same text and must not log again, so one line remains
            // after two reads.
            c.read();
            EXPECT_EQ(logLines.size(), 1u) << "once until the text changes";
        } else {
            EXPECT_TRUE(logLines.empty()) << ::testing::PrintToString(logLines);
        }
    }
    set("pages", "20");
    set("height", "800");

    // The first page indexes the page list: it stays inside the book.
    set("pages", "2147483647");
    set("firstPage", "2147483646");
    ASSERT_TRUE(controller().start());
    // Two limits act in turn: the page count is cut to 100000, and the first page is then held to
    // the last index of that count, 99999.
    ASSERT_EQ(99999, controller().currentPage());
    EXPECT_EQ(100000, transition().setup.pages);
    EXPECT_NE(nullptr, root->getPage(controller().currentPage()));
    EXPECT_LE(Page::pages().size(), 100000u);
    EXPECT_TRUE(logged("<firstPage> \"2147483646\" is outside 0 to 99999; using 99999"));
    set("pages", "20");
    // With 20 pages the last valid index is 19, so 20 becomes 19. A negative number and a text
    // that is no number both give page 0.
    for (const auto& [text, page] : {std::pair{"-3", 0}, {"abc", 0}, {"19", 19}, {"20", 19}}) {
        set("firstPage", text);
        ASSERT_TRUE(controller().start());
        EXPECT_EQ(page, controller().currentPage()) << text;
    }
}

// A page without a size (a missing height) caches nothing and computes no infinite bitmap.
TEST_F(ControllerTest, APageWithoutASizeIsNotCached) {
    start();
    mg().configXML()->document_element().child("height").text().set("");
    // Prepared after the height was emptied, so the page is made with a height of 0. Both forms of
    // precache must then leave it uncached.
    auto page = controller().preparePage(7);
    ASSERT_NE(nullptr, page);
    page->precache();
    page->precache(0);
    EXPECT_FALSE(page->cached());
}

TEST_F(ControllerTest, APageKeepsItsConfigAcrossARestart) {
    start();
    auto page = root->getPage(3);
    // An xml_node is only a handle into its document and owns nothing. Reading it after the
    // restart works only while the document it came from is kept alive.
    pugi::xml_node interaction = page->getProperties().interaction;
    root->start(options(*book));
    ASSERT_TRUE(waitForReady());
    EXPECT_STREQ("7", interaction.child("btn").child("target").text().get()) << "the node still lives";
}

TEST_F(ControllerTest, TheMouseMustLieStrictlyInsideAPage) {
    start();
    auto page = root->getPage(1);
    auto holder = std::make_shared<rt::Sprite>();
    stage->addChild(holder);
    holder->addChild(page);
    page->setX(100);
    page->setY(50);
    page->setScaleX(0.5);
    page->setScaleY(0.5);
    // The page is 600 by 800 at scale 0.5, so it covers x from 100 to 400 and y from 50 to 450.
    // Points one unit inside the corners count; points exactly on an edge do not.
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {{101, 51, true}, {399, 449, true}, {100, 200, false}, {400, 200, false}, {200, 450, false}};
    for (const Case& c : cases) {
        stage->setPointerPosition({c.x, c.y});
        EXPECT_EQ(c.inside, controller().isMouseInsidePage(page) == page) << c.x << ", " << c.y;
    }
    // getClickedPage searches the displayed pages, so the list is set by hand here.
    Page::displayedPages = {root->getPage(0), page};
    stage->setPointerPosition({150, 60});
    EXPECT_EQ(1, root->getClickedPage());
    stage->setPointerPosition({5, 5});
    EXPECT_FALSE(root->getClickedPage());
}

// --- text

struct SearchCase {
    const char* text;
    int startPage;
    int maxResults;
    std::vector<std::pair<int, std::string>> hits;
    // The start position for the next batch, or no value once the list is used up.
    std::optional<int> endPage;
};

// startPage is a position in the list of page elements, not a page number: the river search
// started at 5 still finds page 3. Feeding each endPage back in as the next start, 0, 3, 5, visits
// pages 4, 7 and 3.
TEST_F(ControllerTest, SearchWalksThePageElementsInListOrder) {
    start("search");
    // The needle aa occurs twice in aaa, from its first and from its second letter, hence two
    // equal hits. Matching is case-sensitive, an empty needle finds nothing, and a negative start
    // acts like 0.
    const SearchCase cases[] = {
        // Overlapping hits count, each one.
        {"aa", 0, 5, {{9, "aaa"}, {9, "aaa"}}, std::nullopt},
        // One element gives all its hits, past the batch size; the next batch starts after it.
        {"x", 0, 5,
         {{2, "x x x"}, {2, "x x x x"}, {2, "x x x x x"}, {2, "x x x x x x"}, {2, "x x x x x x x"},
          {2, "x x x x x x x"}, {2, "x x x x x x x"}, {2, "x x x x x x x"}},
         2},
        // Two items of one element each from their own start. A hit at the very start of a text, or
        // inside a long word, gives an excerpt that starts after the first space following it.
        {"river", 0, 1, {{4, "at the start"}, {4, "second river item"}}, 3},
        {"river", 3, 1, {{7, "ends here and"}}, 5},
        {"river", 5, 1, {{3, "ten eleven twelve river a b c"}}, std::nullopt},
        // A needle of several words holds its fourth space: the excerpt ends right after the hit.
        {"a b c d e", 0, 5, {{3, "twelve river a b c d e"}}, std::nullopt},
        {"River", 0, 5, {}, std::nullopt},
        {"", 0, 5, {}, std::nullopt},
        {"river", 40, 5, {}, std::nullopt},
        {"aa", -4, 5, {{9, "aaa"}, {9, "aaa"}}, std::nullopt},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" from " + std::to_string(c.startPage));
        const SearchResult r = root->searchText(c.text, c.startPage, c.maxResults);
        std::vector<std::pair<int, std::string>> hits;
        for (const SearchHit& h : r.result) hits.emplace_back(h.page, h.text);
        EXPECT_EQ(c.hits, hits);
        EXPECT_EQ(c.endPage, r.endPage);
    }
}

TEST_F(ControllerTest, SearchFindsArabicTextByCharacters) {
    start("search");
    pugi::xml_node display = mg().configXML()->document_element().child("content").child("display");
    pugi::xml_node page = display.append_child("page");
    page.append_child("no").text().set("11");
    page.append_child("text").append_child("source").text().set("\u0627\u0644\u0623\u0646\u0647\u0627\u0631 \u0648\u0627\u0644\u0635\u062D\u0627\u0631\u064A");
    // The search starts at position 6 to reach the element just appended. The hit follows a space,
    // so the excerpt begins with the hit itself.
    const SearchResult r = root->searchText("\u0648\u0627\u0644", 6);
    ASSERT_EQ(1u, r.result.size());
    EXPECT_EQ(11, r.result[0].page);
    EXPECT_EQ("\u0648\u0627\u0644\u0635\u062D\u0627\u0631\u064A", r.result[0].text);
    // Positions 2 and 3 are the third and fourth letters. Each of these letters takes two bytes in
    // UTF-8, so cutting by bytes would return the second letter instead.
    EXPECT_EQ("\u0623\u0646", root->getText(11, 0, 2, 3));
}

TEST_F(ControllerTest, GetTextCutsCharactersOfAnItemAfterItsNumber) {
    start("search");
    // Both ends are included: 0 to 4 gives the five letters of river. A negative start is raised
    // to 0, so -3 to 2 gives riv, and an end before the start gives an empty text.
    struct Case {
        int page, id, start, end;
        const char* text;
    } cases[] = {
        {4, 0, 0, 4, "river"},      {4, 1, 2, 7, "second"}, {4, 2, 0, 4, ""},  // beyond the items
        {4, 0, 20, 500, "f a text"},                                         // cut at the text's end
        {4, 0, -3, 2, "riv"},       {4, 0, 5, 2, ""},       {4, -1, 0, 3, ""},
        {1, 0, 0, 3, ""},                                                   // an item without a source
        {5, 0, 0, 3, ""},                                                   // no element for the page
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, root->getText(c.page, c.id, c.start, c.end)) << c.page << " " << c.id << " " << c.start;
}

// --- brightness, size, life

TEST_F(ControllerTest, BrightnessComesFromTheHostStore) {
    start();
    EXPECT_TRUE(root->getPageBrightness().isUndefined()) << "no store";
    rt::Value store = rt::ValueObject{{"data", rt::ValueObject{{"pageBrightness", 0.4}}},
                                      {"flush", rt::ValueFunction([](const rt::ValueArray&) { return rt::Value(); })}};
    // The hook is set after the start, so the store is looked up when it is needed. The lambda's
    // copy of the value refers to the same object, which is why writes show up in `store` below.
    hooks.set("getSharedObHook", rt::ValueFunction([store](const rt::ValueArray&) { return store; }));
    EXPECT_EQ(0.4, root->getPageBrightness().toNumber());
    root->pageBrightness(0.3);
    EXPECT_EQ(0.3, store.get("data").get("pageBrightness").toNumber());
    // An undefined value must not overwrite the stored brightness.
    root->pageBrightness(rt::Value());
    EXPECT_EQ(0.3, store.get("data").get("pageBrightness").toNumber());
}

TEST_F(ControllerTest, UpdateSizeWritesTheFrameAndRefitsTheBook) {
    start();
    root->updateSize(800, 600);
    EXPECT_EQ(800, mg().param("w").toNumber());
    EXPECT_EQ(600, mg().param("h").toNumber());
    EXPECT_EQ("updateSize", transition().calls.back());
}

TEST_F(ControllerTest, DisposeEndsTheTransitionDropsThePagesAndEmptiesBothQueues) {
    start();
    makePages(0, 6);
    root->getPage(1)->loadHighRes(0.0);
    // Collected before the disposal, because the page list is empty afterwards and the loaders
    // could no longer be found through it.
    std::vector<std::shared_ptr<zentrik::DynamicLoader>> loaders;
    for (const auto& page : Page::pages())
        if (page && page->normalLoader()) loaders.push_back(page->normalLoader());
    // These copies keep both queues alive, so their state can still be read once the engine has
    // let go of them.
    auto normalQueue = Page::pageLoader;
    auto highQueue = Page::highPageLoader;
    ASSERT_NE(nullptr, normalQueue);
    const size_t from = journal->size();

    root->dispose();

    EXPECT_TRUE(transitions.back()->ended);
    EXPECT_EQ(nullptr, controller().transition);
    EXPECT_TRUE(Page::pages().empty());
    EXPECT_TRUE(Page::displayedPages.empty());
    for (const auto& loader : loaders) {
        EXPECT_FALSE(normalQueue->inQueue(loader));
        // Covers the running load too: disposal stops it, while a page change lets it go on.
        EXPECT_FALSE(loader->loading());
    }
    EXPECT_EQ(nullptr, normalQueue->currentLoader());
    EXPECT_TRUE(!highQueue || !highQueue->currentLoader());
    rt::Scheduler::instance().advance(100);
    // Uses since() and not eventsSince(), so a load notice that arrives late would also fail the
    // test.
    EXPECT_EQ(std::vector<std::string>{"end"}, since(from));
    EXPECT_NO_THROW(root->nextPage());
}

TEST_F(ControllerTest, AStartAfterDisposeRunsAsARestart) {
    start();
    root->dispose();
    // Marked after the disposal, so the old transition's end is not part of the expected events.
    const size_t from = journal->size();
    root->start(options(*book));
    ASSERT_TRUE(waitForReady());
    EXPECT_EQ((std::vector<std::string>{"stopAll", "NEW_PAGE 2", "REACHED_TARGET 2", "READY"}), eventsSince(from));
    // The disposal cleared the transition, so the new start has to make another one.
    EXPECT_NE(nullptr, controller().transition);
}

}  // namespace
}  // namespace engine::test
