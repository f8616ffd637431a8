// The start-up chain over the built sample books: the order of its loads, a restart onto another
// book, the files that may be missing, and every failure ending in a logged line and a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/control/CorvadexV2.h"
#include "runtime/storage/SharedObject.h"
#include "shell/layout/v2mobile/UI.h"
#include "shell/PlainMessage.h"
#include "shell/utils/TextManager.h"
#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

using Kinds = std::vector<std::string>;
using State = Manager::ChainState;

// The order is part of what is tested, and so are the repeats: "styles" is loaded at two points,
// and "font" comes once for each of the three modules in the text manager's history. The engine
// module is the last load.
const Kinds kFirstRunEnglish{"settings", "splash",          "instructions", "layout", "styles", "chapters",
                             "containers", "contentRenderer", "styles",      "font",   "font",   "font",
                             "corvadex"};

TEST_F(ShellTest, FirstRunOnTheEnglishBookLoadsInChainOrderAndShowsTheFirstPage) {
    start(hostOptions(englishBook()));
    // The failure text is printed with the assertion, so a chain that stopped early says why
    // instead of just running out of time.
    ASSERT_TRUE(runUntil([this] { return firstPageShown(); })) << mg().failure();
    EXPECT_EQ(kinds, kFirstRunEnglish);
    // The engine's own loads come through its separate hook and are not mixed into the shell's
    // list.
    EXPECT_EQ(engineKinds, (Kinds{"repository", "config"}));
    // A host listening to "INITIALIZED" finds no engine yet; "READY" comes once, screen built.
    EXPECT_EQ(events, (Kinds{"INITIALIZED", "READY"}));
    EXPECT_TRUE(mg().ready);
    ASSERT_TRUE(screen().cxContainer);
    // Being created is not enough for the engine: it has to hang in the screen's container to be
    // seen.
    EXPECT_EQ(mg().cx->parent(), screen().cxContainer);
    // The splash is gone once "READY" is out.
    EXPECT_EQ(mg().splash->parent(), nullptr);
    // The font list names Times New Roman and Traditional Arabic; Arial is appended.
    EXPECT_EQ(screen().tm->history(), (Kinds{"Times New Roman.mod", "Traditional Arabic.mod", "Arial.mod"}));
    EXPECT_EQ(screen().cxContainer->x(), 10);
    // The shell hands its translated captions to the engine's configuration, so this checks the
    // language as well as the engine.
    EXPECT_EQ(mg().cx->getConfigVar("listencaption").at(0).text().get(), std::string("Listen"));
}

TEST_F(ShellTest, FirstRunOnTheArabicBookAlsoLoadsTheArabicFontModuleOnce) {
    start(hostOptions(arabicBook()));
    ASSERT_TRUE(runUntil([this] { return firstPageShown(); })) << mg().failure();
    Kinds expected = kFirstRunEnglish;
    // Position 2 is right after "settings" and "splash": the language has to be known from the
    // settings first. The rest of the order is the same as for the English book.
    expected.insert(expected.begin() + 2, "arabicFont");
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(screen().rtl);
    EXPECT_EQ(mg().cx->getConfigVar("enlargecaption").at(0).text().get(), std::string("كبّر"));
}

TEST_F(ShellTest, RestartOntoAnotherBookReadsItsFilesAgainAndNothingElse) {
    start(hostOptions(englishBook()));
    ASSERT_TRUE(runUntil([this] { return firstPageShown(); })) << mg().failure();
    // Kept so that the restart can be shown to open another store and not to go on writing into
    // the first book's.
    const auto englishStore = mg().sharedOb;
    // Both lists are emptied so that what follows belongs to the restart alone.
    kinds.clear();
    events.clear();
    start(hostOptions(arabicBook()));
    // Counting the events waits for the restart itself. firstPageShown() would not do, as it does
    // not tell which book's page is there.
    ASSERT_TRUE(runUntil([this] { return events.size() == 2; })) << mg().failure();
    // Splash, layout, containers, fonts and engine are kept from the first run. The files read
    // again are those that hold the book's settings, looks and chapters.
    EXPECT_EQ(kinds, (Kinds{"settings", "styles", "chapters", "styles"}));
    EXPECT_EQ(events, (Kinds{"INITIALIZED with engine", "READY"}));
    // The other book's store, direction, captions and data path.
    EXPECT_NE(mg().sharedOb, englishStore);
    // The title without its spaces is followed by the book's id, the same rule that storeName()
    // follows.
    EXPECT_EQ(mg().sharedOb->name(), "Calvenorالجغرافياالطبيعيةgeo-ar-01");
    EXPECT_TRUE(screen().rtl);
    EXPECT_EQ(mg().cx->getConfigVar("listencaption").at(0).text().get(), std::string("استمع"));
    EXPECT_EQ(mg().param("dataPath").toString(), arabicBook());
    EXPECT_TRUE(mg().cx->rtl());
}

TEST_F(ShellTest, MissingLayoutAndTableOfContentsDoNotStopTheStart) {
    TempFolder book(englishBook());
    fs::remove(book.file("layoutMob.dat"));
    fs::remove_all(book.file("chapters"));
    start(hostOptions(book.path()));
    // Waits for either end of the chain, so a failure here shows up at once with its reason.
    ASSERT_TRUE(runUntilSettled());
    ASSERT_EQ(mg().chainState(), State::Ready) << mg().failure();
    // The two missing files end differently: the layout stays null, and the chapters become a
    // document with an empty root. Code that uses the layout has to allow for null.
    EXPECT_EQ(mg().parameters().layoutXML, nullptr);
    ASSERT_TRUE(mg().parameters().chaptersXML);
    const pugi::xml_node chapters = mg().parameters().chaptersXML->document_element();
    EXPECT_STREQ(chapters.name(), "chapters");
    EXPECT_FALSE(chapters.first_child());
}

// Each broken file ends the chain at its step with the file named, and the reader sees why.
TEST_F(ShellTest, ABrokenStartFileEndsTheChainWithItsPathAndAPlainMessage) {
    // The function damages a copy of the book; the step and the file name say where the chain must
    // stop and what its message has to mention.
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> spoil;
        int step;
        const char* named;
    };
    // A layout or a chapter list that is missing does not stop the chain, so these two appear here
    // as malformed files. Most other rows remove the file outright.
    const std::vector<Case> cases{
        {"no settings", [](const TempFolder& b) { fs::remove(b.file("settings.dat")); }, 1, "settings.dat"},
        {"settings not XML", [](const TempFolder& b) { writeFile(b.file("settings.dat"), "<settings><lang"); }, 1,
         "settings.dat"},
        {"no splash", [](const TempFolder& b) { fs::remove(b.file("Splash.dat")); }, 2, "Splash.dat"},
        {"layout not XML", [](const TempFolder& b) { writeFile(b.file("layoutMob.dat"), "layout"); }, 6,
         "layoutMob.dat"},
        {"no styles", [](const TempFolder& b) { fs::remove(b.file("skin/styles.xml")); }, 7, "styles.xml"},
        {"chapters not XML", [](const TempFolder& b) { writeFile(b.file("chapters/chapters.xml"), "<a></b>"); }, 8,
         "chapters.xml"},
        {"no containers", [](const TempFolder& b) { fs::remove(b.file("Containers.dat")); }, 9, "Containers.dat"},
        {"no design skin", [](const TempFolder& b) { fs::remove(b.file("skin/design.mod")); }, 11, "design.mod"},
        {"broken design skin", [](const TempFolder& b) { writeFile(b.file("skin/design.mod"), "PK\x03\x04 broken"); },
         11, "design.mod"},
        {"no engine config", [](const TempFolder& b) { fs::remove(b.file("config.dat")); }, 15, "config.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp() has already run once for the test, so each case clears that state and begins
        // with a new Manager.
        TearDown();
        SetUp();
        root.reset();
        // A new copy for each case keeps the damage of one row out of the next.
        TempFolder book(englishBook());
        c.spoil(book);
        start(hostOptions(book.path()));
        ASSERT_TRUE(runUntilSettled());
        EXPECT_EQ(mg().chainState(), State::Failed);
        EXPECT_EQ(mg().chainStep(), c.step);
        EXPECT_NE(mg().failure().find(c.named), std::string::npos) << mg().failure();
        // The message is looked for directly on the root, since many of these failures come before
        // a screen could be built.
        EXPECT_NE(root->getChildByName(PlainMessage::kName), nullptr);
        ASSERT_FALSE(logLines.empty());
        // The log is not cleared between cases, so just its last line is looked at: the failure is
        // the last thing logged.
        EXPECT_NE(logLines.back().find(c.named), std::string::npos) << logLines.back();
    }
}

TEST_F(ShellTest, AMissingEngineModuleEndsTheChainAtItsStep) {
    // An empty folder in place of the engine build. The content renderer is redirected there too
    // and comes before the engine in the load order, yet the chain goes on to step 14, so its
    // absence does not end the start.
    TempFolder noModules;
    start(hostOptions(englishBook(), noModules.path()));
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(mg().chainState(), State::Failed);
    EXPECT_EQ(mg().chainStep(), 14);
    EXPECT_NE(mg().failure().find("Corvadex.mod"), std::string::npos) << mg().failure();
}

TEST_F(ShellTest, AnEngineThatNeverAnnouncesReadyIsReportedAfterTheTimeOut) {
    TempFolder book(englishBook());
    // The config is there for the content check but is no module: the engine logs and waits.
    writeFile(book.file("config.dat"), "not a module");
    start(hostOptions(book.path()));
    // Step 16 is the wait for the engine. Its time is measured from here, so the loads before it
    // do not count.
    ASSERT_TRUE(runUntil([this] { return mg().chainStep() == 16; }));
    const double started = rt::Scheduler::instance().now();
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(mg().chainState(), State::Failed);
    EXPECT_EQ(mg().chainStep(), 16);
    // The 100 ms allow for the clock moving in frames of about 33 ms: the step may have begun
    // before the frame in which it was noticed. The time-out runs on the virtual clock, so the
    // test does not really wait for it.
    EXPECT_GE(rt::Scheduler::instance().now() - started, Manager::kEngineReadyTimeoutMs - 100);
    EXPECT_NE(mg().failure().find("engine did not start"), std::string::npos) << mg().failure();
}

TEST_F(ShellTest, ABookWhoseDataIsInApplicationStorageStartsFromThereWithItsOwnFonts) {
    TempFolder book(englishBook());
    // The stored data is looked for under "books" in a folder named after the book, so this name
    // has to match the one in the sample's settings.
    const fs::path stored = storage.file("books/Along the Coast");
    fs::create_directories(stored);
    // Moved and not copied, so that the book folder no longer has the data and the start has to
    // find the stored one.
    fs::rename(book.file("config.dat"), stored / "config.dat");
    fs::rename(book.file("data"), stored / "data");
    // A copy of a real font module under a new name: it loads properly, and its name in the
    // history proves that the stored list was read.
    fs::copy_file(stored / "data/fonts/Times New Roman.mod", stored / "data/fonts/Stored Serif.mod");
    writeFile(stored / "data/fonts/fonts.xml", R"(<fonts><font file="Stored Serif.mod"/></fonts>)");
    start(hostOptions(book.path()));
    ASSERT_TRUE(runUntil([this] { return firstPageShown(); })) << mg().failure();
    EXPECT_EQ(mg().param("dataPath").toString(), stored.string() + "/");
    // The book folder had no font list; the stored book's own list is loaded once the data is found.
    EXPECT_EQ(screen().tm->history(), (Kinds{"Arial.mod", "Traditional Arabic.mod", "Stored Serif.mod"}));
    // The stored font is loaded after the engine module, which is the last load in an ordinary
    // first run.
    EXPECT_EQ(kinds.back(), "font");
}

TEST_F(ShellTest, TheSplashStaysOneSecondThenThreeOrTenMillisecondsInDebugMode) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        TearDown();
        SetUp();
        root.reset();
        // The times of the previous round would otherwise stand in for a step that this round did
        // not reach.
        stepTimes.clear();
        // Set after SetUp(), which resets the Manager, and before the start, so that the first
        // wait already follows it.
        mg().param("debug", debug);
        start(hostOptions(englishBook()));
        ASSERT_TRUE(runUntilSettled());
        ASSERT_EQ(mg().chainState(), State::Ready) << mg().failure();
        // The clock moves a frame at a time, so a step can be noticed up to one frame late; the
        // tolerance is one frame of about 33 ms.
        EXPECT_NEAR(stepTimes[4] - stepTimes[3], debug ? 10 : 1000, 1000.0 / 30);
        EXPECT_NEAR(stepTimes[19] - stepTimes[18], debug ? 10 : 3000, 1000.0 / 30);
    }
}

TEST_F(ShellTest, InverseButtonDirectionFollowsTheHostsMatchWithTheBooksDirection) {
    struct Case {
        rt::Value match;
        bool expected;
    };
    // The Arabic sample reads right to left.
    for (const Case& c : std::vector<Case>{{true, true}, {false, false}, {"true", false}, {rt::Value(), true}}) {
        SCOPED_TRACE(c.match.toString());
        TearDown();
        SetUp();
        root.reset();
        rt::Value options = hostOptions(arabicBook());
        // The parameter is set to true beforehand, so the last case would fail if a missing option
        // put it to false.
        if (c.match.isUndefined())
            mg().param("inverseBtnDirection", true);  // without the option it stays as it was
        else
            options.set("inverseBtnDirectionMatch", c.match);
        start(options);
        ASSERT_TRUE(runUntilSettled());
        EXPECT_EQ(mg().param("inverseBtnDirection").toBoolean(), c.expected);
    }
}

TEST_F(ShellTest, ABookNameThatWouldLeaveApplicationStorageIsNotLookedFor) {
    TempFolder book(englishBook());
    // Without its own config the book has to be looked for in storage, which is where the name
    // comes into play.
    fs::remove(book.file("config.dat"));
    // A book's data found outside the storage folder would be taken for the book's own.
    TempFolder elsewhere(englishBook());
    // From "books" in the storage folder, two steps up lead to the temporary folder that holds
    // both test folders, so this name would reach the other copy. The path ends in a slash, so
    // parent_path() merely drops that slash before the folder's name is taken.
    const std::string name = "../../" + fs::path(elsewhere.path()).parent_path().filename().string();
    std::string settings = readFileBytes(book.file("settings.dat"));
    // The sample's title has to be in the file: replace() throws when find() has found nothing.
    settings.replace(settings.find("Along the Coast"), std::string("Along the Coast").size(), name);
    writeFile(book.file("settings.dat"), settings);
    start(hostOptions(book.path()));
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(mg().chainState(), State::Failed);
    // The same step as for a book without an engine config, and the data path is still the book's
    // own folder.
    EXPECT_EQ(mg().chainStep(), 15);
    EXPECT_EQ(mg().param("dataPath").toString(), book.path());
}

TEST_F(ShellTest, KillStopsTheChainsTimers) {
    start(hostOptions(englishBook()));
    ASSERT_TRUE(runUntil([this] { return mg().chainStep() == 3; }));  // the splash's 1000 ms wait
    mg().kill();
    // Well past the 1000 ms of the pending wait. A timer left running would have moved the chain
    // beyond step 3 by now.
    rt::Scheduler::instance().advance(5000);
    EXPECT_EQ(mg().chainStep(), 3);
    EXPECT_TRUE(events.empty());
}

TEST_F(ShellTest, AStartWithoutHostOptionsLooksInTheCurrentFolder) {
    // An undefined value in place of an options object. With an empty base path the settings file
    // is looked for relative to the working folder, so the test relies on there being no
    // settings.dat where it runs.
    start(rt::Value());
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(mg().chainStep(), 1);
    EXPECT_NE(mg().failure().find("settings.dat"), std::string::npos);
    EXPECT_EQ(mg().param("basePath").toString(), "");
    EXPECT_EQ(mg().param("device").toString(), "mobile");
}

}  // namespace
}  // namespace shell::test
