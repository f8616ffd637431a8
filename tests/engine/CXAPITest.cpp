/*
 * Calls the engine's API on a started book and checks what reaches the page transition, the
 * journal of events and the pages. The fixture stores a config, starts the engine on it and clears
 * the calls recorded during the start. Tests then act through root and read the outcome from the
 * current transition or from the journal entries added since a remembered size. The last test
 * works without a started engine and resets the shared Page and Manager state itself.
 */
#include "engine/control/CXAPI.h"

#include <gtest/gtest.h>

#include "engine/Disabler.h"
#include "engine/control/Controller.h"
#include "runtime/text/TextField.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

class CXAPITest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The config has to be stored before the engine starts, because the start reads the book.
        book.storeConfigXml();
        ASSERT_TRUE(startEngine(options(book)));
        // Starting may already call the transition, and those entries would be mistaken for the
        // test's own.
        transition().calls.clear();
    }

    TempBook book{"basic"};
};

// Each navigation call, in a normal book, while busy, and in one-page books.
TEST_F(CXAPITest, NavigationIsIgnoredWhileBusyAndInAOnePageBook) {
    struct Call {
        const char* name;
        std::function<void(CXAPI&)> call;
        const char* recorded;
    } calls[] = {
        {"nextPage", [](CXAPI& api) { api.nextPage(); }, "nextPage"},
        {"prevPage", [](CXAPI& api) { api.prevPage(); }, "prevPage"},
        {"gotoPage", [](CXAPI& api) { api.gotoPage(5); }, "gotoPage 5"},
        {"showPage", [](CXAPI& api) { api.showPage(5); }, "showPage 5 first"},
    };
    // The conditions build on each other and their order counts: busy stays set until "busy over"
    // clears it, and the page count stays changed until the next entry. The text " 1.0 " must
    // count as one page, so the setting is compared as a number.
    struct Condition {
        const char* name;
        std::function<void(CXAPI&)> set;
        bool acts;
    } conditions[] = {
        {"normal", [](CXAPI&) {}, true},
        {"busy", [](CXAPI& api) { api.setParam("busy", true); }, false},
        {"busy over", [](CXAPI& api) { api.setParam("busy", false); }, true},
        {"one page", [](CXAPI& api) { api.setConfigVar("pages", "1"); }, false},
        {"one page written 1.0", [](CXAPI& api) { api.setConfigVar("pages", " 1.0 "); }, false},
        {"two pages", [](CXAPI& api) { api.setConfigVar("pages", "2"); }, true},
    };
    for (const Condition& condition : conditions) {
        condition.set(*root);
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(condition.name) + ": " + c.name);
            transition().calls.clear();
            c.call(*root);
            const auto& made = transition().calls;
            // An ignored call must leave the list empty, which is compared as an empty text. With
            // two pages "gotoPage 5" is still expected, so the count decides only whether
            // navigation acts and does not limit the target.
            EXPECT_EQ(condition.acts ? c.recorded : "", made.empty() ? "" : made.front());
        }
    }
}

// Text counts only if all of it is a number, apart from spaces around it: " 3 " goes to page 3 but
// "12abc" goes nowhere. Blank text is ignored too, where a plain conversion to a number could turn
// it into page 0.
TEST_F(CXAPITest, GotoPageTakesANumberOrANumericText) {
    struct Case {
        rt::Value no;
        bool quick;
        const char* recorded;  // none: ignored
    } cases[] = {
        {12, false, "gotoPage 12"},  {"12", false, "gotoPage 12"}, {"7", true, "gotoPage 7 quick"},
        {" 3 ", false, "gotoPage 3"}, {"", false, nullptr},         {"  ", false, nullptr},
        {"abc", false, nullptr},      {"12abc", false, nullptr},    {std::nan(""), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no.toString());
        transition().calls.clear();
        root->gotoPage(c.no, c.quick);
        if (c.recorded)
            EXPECT_EQ(std::vector<std::string>{c.recorded}, transition().calls);
        else
            EXPECT_TRUE(transition().calls.empty());
    }
}

TEST_F(CXAPITest, ShowPageAnnouncesBeforeItReturns) {
    // The journal also holds entries from the start, so its size is remembered and only later
    // entries are compared.
    const size_t from = journal->size();
    root->showPage(7);
    // The order is part of the check: what is playing stops before the new page is announced, and
    // both happen before showPage returns.
    EXPECT_EQ((std::vector<std::string>{"stopAll", "NEW_PAGE 7"}), since(from));
    EXPECT_EQ(7, root->currentPage());
}

TEST_F(CXAPITest, NavigationSwitchesActWhileBusy) {
    root->setParam("busy", true);
    root->disableNavigation();
    EXPECT_FALSE(root->navigationEnabled());
    EXPECT_FALSE(transition().mouse);
    root->selectTransition("PageSlide");
    // The list keeps each transition made so far: the first comes from the start, the second from
    // this call.
    EXPECT_EQ(2u, transitions.size()) << "selectTransition acts while busy";
    EXPECT_FALSE(transition().mouse) << "a new transition starts with its input off";
    EXPECT_FALSE(root->navigationEnabled());
    root->enableNavigation();
    EXPECT_TRUE(transition().mouse);
    EXPECT_TRUE(root->getParamVar("busy").toBoolean()) << "navigation switches leave busy alone";
    root->testTransition();
    EXPECT_EQ(3u, transitions.size());
    // The rebuilt transition takes its input state from the navigation switch, which is on again
    // by now.
    EXPECT_TRUE(transition().mouse);
}

TEST_F(CXAPITest, ANextPageDuringAZoomIsLost) {
    // These disabler calls stand for a zoom in progress. The state is saved before interaction is
    // turned off, so that restoring brings back the enabled one.
    mg().disabler->preserveState();
    mg().disabler->disableInteraction();
    root->nextPage();
    mg().disabler->restoreState();
    // The call is dropped and not queued: nothing runs once interaction returns, and the book
    // stays on page 2.
    EXPECT_TRUE(transition().calls.empty());
    EXPECT_EQ(2, root->currentPage());
}

TEST_F(CXAPITest, RerenderTakesNoneANumberOrAList) {
    // Only pages 0, 1 and 5 get a renderer that writes to the journal, enough for the calls below.
    for (int no : {0, 1, 5}) root->getPage(no)->pageInter = std::make_shared<FakePageRenderer>(no, journal);
    auto rendered = [&](size_t from) {
        std::vector<std::string> out;
        for (const std::string& e : since(from))
            if (e.rfind("zoom", 0) == 0) out.push_back(e);
        return out;
    };
    size_t from = journal->size();
    // The second argument picks the direction: false records a zoomOut, while the calls below
    // leave it out and record a zoomIn.
    root->rerender(0, false);
    EXPECT_EQ(std::vector<std::string>{"zoomOut 0"}, rendered(from));

    // Without a number rerender works on the pages on screen, so that shared list is set by hand
    // here.
    Page::displayedPages = {root->getPage(5)};
    from = journal->size();
    root->rerender();
    EXPECT_EQ(std::vector<std::string>{"zoomIn 5"}, rendered(from));

    from = journal->size();
    // The list keeps its order, 1 before 0. The book has 20 pages, so 30 and -1 are passed over
    // without stopping the rest.
    root->rerender(rt::ValueArray{1, 30, -1, 0});
    EXPECT_EQ((std::vector<std::string>{"zoomIn 1", "zoomIn 0"}), rendered(from)) << "numbers outside the book skipped";
}

TEST_F(CXAPITest, PagesOnScreenAndPageAccess) {
    auto five = root->getPage(5);
    Page::displayedPages = {five};
    EXPECT_TRUE(root->isVisible(5));
    EXPECT_FALSE(root->isVisible(6));
    EXPECT_EQ(1u, root->getDisplayedPages().size());
    EXPECT_EQ(nullptr, root->getPage(-1));
    // Valid numbers run from 0 to 19, so 20 is the first one past the end.
    EXPECT_EQ(nullptr, root->getPage(20));
    EXPECT_EQ(5, root->getPageProperties(5)->page);

    auto item = std::make_shared<rt::Sprite>();
    root->addToPage(5, item, "user");
    EXPECT_TRUE(five->overlayMC->contains(item.get()));
    // A page outside the book is ignored without an exception, so callers need not check the
    // number first.
    EXPECT_NO_THROW(root->addToPage(40, item));
    EXPECT_EQ(nullptr, root->getPageContent(40));
    EXPECT_EQ(nullptr, root->getPageContent(5, "X"));
}

TEST_F(CXAPITest, AskingAboutAPageDoesNotMakeIt) {
    // getPage would make the page on demand, so this test must not use it. Page 7 has to be looked
    // up in ways that leave it unmade.
    EXPECT_EQ(std::nullopt, root->getPageProperties(7));
    EXPECT_EQ(nullptr, root->getPageContent(7));
    EXPECT_EQ(nullptr, Page::madePage(7)) << "page 7 was never asked for, so it is not made";
}

TEST_F(CXAPITest, TheConfigAndTheRendererAnswerAsParameters) {
    const std::string config = root->getParamVar("config").toString();
    EXPECT_NE(std::string::npos, config.find("<pages>20</pages>"));
    EXPECT_EQ(std::static_pointer_cast<rt::DisplayObject>(renderer), root->getParamVar("contentRenderer").displayObject());
}

TEST_F(CXAPITest, TextRenderingGoesToTheRenderer) {
    auto field = std::make_shared<rt::TextField>();
    EXPECT_EQ("text", root->getTLFText(field)->name());
    // The name of the returned object shows which rendering method ran and that the flag arrived
    // as right to left.
    EXPECT_EQ("image rtl", root->getTLFImage(field, true)->name());
}

TEST(CXAPIBeforeStart, OnlyParametersAndClassAssetsAreUsableAndNothingBreaks) {
    // Page and Manager keep state shared by the whole process, so whatever earlier tests left
    // there is cleared before the API object is made.
    Page::dispose();
    Manager::resetInstance();
    auto api = rt::MovieClip::create<CorvadexV2>();
    EXPECT_FALSE(api->ready());
    api->setParam("configDebug", true);
    EXPECT_TRUE(api->getParamVar("configDebug").toBoolean());
    api->setClassAsset("PageBG", rt::Value(std::make_shared<rt::Sprite>()));
    // The asset is found through the Manager, which shows that it is registered there even though
    // no engine runs.
    EXPECT_TRUE(Manager::getInstance().getClass("PageBG"));
    EXPECT_NO_THROW(api->nextPage());
    EXPECT_NO_THROW(api->gotoPage(3));
    // Questions get empty answers before the start, so a caller can ask without testing ready()
    // first.
    EXPECT_TRUE(api->searchText("x").result.empty());
    EXPECT_TRUE(api->getConfigVar("pages").empty());
    EXPECT_NO_THROW(api->setConfigVar("pages", "3"));
    EXPECT_NO_THROW(api->dispose());
    // Resetting again keeps the PageBG asset from reaching tests that run later.
    Manager::resetInstance();
}

}  // namespace
}  // namespace engine::test
