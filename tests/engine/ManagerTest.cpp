/*
 * Runs the engine manager through its start sequence, config document, params, class lookup, hooks
 * and log, mostly by way of the root object a host would hold. A typical test calls start, puts
 * root on the stage, moves the scheduler clock by hand and waits for ready. While a start runs it
 * fills loadAssets, logLines, journal, hookCalls and transitions, so a test that restarts the
 * engine clears these or notes their length first. The table tests call TearDown and SetUp inside
 * their loops, so that a row does not inherit the params of the row before. The last test works
 * without the fixture and lets a process exit while the manager holds a playing clip.
 */
#include "engine/Manager.h"

#include <gtest/gtest.h>

#include "engine/control/Controller.h"
#include "engine/Params.h"
#include "tests/engine/EngineTestSupport.h"
#include "runtime/display/MovieClip.h"
#include "runtime/text/TextField.h"

namespace engine::test {
namespace {

// Adds a book on disk and a record of hook calls to the shared engine fixture. gtest makes a new
// fixture object for each test, so both start fresh there. A table test that calls SetUp again
// keeps the same object, and with it the same book and the same hookCalls.
class ManagerTest : public EngineTest {
protected:
    // The config has to be in the book before a test starts the engine, because a start reads
    // config.dat unless configDebug is on. Calling this a second time stores the config again in
    // the same book.
    void SetUp() override {
        EngineTest::SetUp();
        book.storeConfigXml();
    }

    // Records the hooks' calls by name.
    void recordHook(const std::string& name) {
        // The key is the hook's name plus "Hook", so recordHook("initialize") sets initializeHook.
        // The function captures this, which means it may be called only while the fixture lives.
        hooks.set(name + "Hook", rt::ValueFunction([this, name](const rt::ValueArray&) {
                      hookCalls.push_back(name);
                      return rt::Value();
                  }));
    }

    // The position of the first log line containing `part`, or -1.
    int logIndex(const std::string& part) const {
        for (size_t i = 0; i < logLines.size(); ++i)
            if (logLines[i].find(part) != std::string::npos) return static_cast<int>(i);
        // -1 lies below every real position. In the sub-step loop a missing "sub: 3" therefore
        // gives a value that is not greater than the position of "sub: 2", and the order check
        // fails as it should.
        return -1;
    }

    // The book lives as long as the fixture object, so a test can start on it, change its files
    // and start again on the same path.
    TempBook book{"basic"};
    std::vector<std::string> hookCalls;
};

// The wait is checked from both sides: at 99 ms nothing has been requested and there is no
// controller, and one more millisecond lets the start go on. The clock is moved by hand, so the
// limit is exact.
TEST_F(ManagerTest, FirstStartWaits100MsThenLoadsTheLibraryThenTheConfigAndEndsWithReady) {
    recordHook("initialize");
    root->start(options(book));
    stage->addChild(root);
    rt::Scheduler::instance().advance(99);
    EXPECT_TRUE(loadAssets.empty());
    EXPECT_EQ(nullptr, mg().controller);

    rt::Scheduler::instance().advance(1);
    ASSERT_TRUE(waitForReady()) << ::testing::PrintToString(logLines);

    // An entry holds the kind of the request and its full path. Comparing the whole list checks
    // order, number and paths at once; a second request for either file would fail here too.
    EXPECT_EQ((std::vector<std::string>{"repository " + book.path() + "Repository.dat",
                                        "config " + book.path() + "config.dat"}),
              loadAssets);
    EXPECT_EQ(std::vector<std::string>{"initialize"}, hookCalls);
    // The host's log function is taken in sub-step 0, after that step's own line.
    int last = -1;
    // logIndex finds the first match, so a sub-step that was logged twice is judged by its
    // earliest line.
    for (int step = 1; step <= 4; ++step) {
        const int at = logIndex("sub: " + std::to_string(step));
        EXPECT_GT(at, last) << "sub-step " << step;
        last = at;
    }
    // The first page arrives before "READY", and the renderer was taken before any of it.
    EXPECT_EQ((std::vector<std::string>{"init", "stopAll", "NEW_PAGE 2", "REACHED_TARGET 2", "READY"}), *journal);
    EXPECT_TRUE(mg().ready);
    EXPECT_TRUE(root->ready());
    EXPECT_EQ(2, root->currentPage());
    EXPECT_TRUE(mg().getClass("PageBG")) << "the asset library's classes are in the engine domain";
    EXPECT_EQ("20", mg().config("pages"));
}

// The test leaves a param, a class asset and a config change behind and notes the objects made by
// the first start. The restart must keep all of these but the config change, which is lost because
// the config is read anew.
TEST_F(ManagerTest, RestartRunsAtOnceAndKeepsWhatTheFirstStartMade) {
    recordHook("initialize");
    rt::Value first = options(book);
    first.set("x", 12);
    ASSERT_TRUE(startEngine(first));
    root->setClassAsset("Marker", rt::Value(std::make_shared<rt::Sprite>()));
    root->setParam("busy", true);
    root->setConfigVar("pages", "3");
    auto gui = mg().gui.get();
    auto controller = mg().controller.get();
    auto container = root->getBookContainer();

    // These options differ from the first ones in renderer, log function and x, which shows what a
    // restart takes over. The first renderer and log function stay, and x remains 12 because a 0
    // in the options counts as not given.
    rt::Value second = options(book);
    auto otherRenderer = std::make_shared<FakeRenderer>();
    second.set("contentRenderer", rt::Value(std::static_pointer_cast<rt::DisplayObject>(otherRenderer)));
    std::vector<std::string> otherLog;
    second.set("log", rt::ValueFunction([&](const rt::ValueArray& args) {
                   otherLog.push_back(args.at(0).toString());
                   return rt::Value();
               }));
    second.set("x", 0);
    // loadAssets is emptied, while journal and logLines go on growing. from and logFrom mark where
    // the restart's own entries begin, and they must be taken before the call because sub-step 0
    // already logs within it.
    loadAssets.clear();
    const size_t from = journal->size();
    const size_t logFrom = logLines.size();
    root->start(second);
    EXPECT_EQ("sub: 0", logLines.at(logFrom)) << "sub-step 0 runs inside the call";
    EXPECT_TRUE(root->ready()) << "ready stays true while a restart runs";
    ASSERT_TRUE(waitForReady());

    EXPECT_EQ(std::vector<std::string>{"config " + book.path() + "config.dat"}, loadAssets);
    EXPECT_EQ(std::vector<std::string>{"initialize"}, hookCalls);
    EXPECT_TRUE(otherLog.empty()) << "the first log function stays";
    EXPECT_EQ(renderer, mg().contentRenderer());
    // The "init" that opens the journal of a first start is absent, as the renderer is already in
    // place. Here "stopAll" comes first.
    EXPECT_EQ((std::vector<std::string>{"stopAll", "NEW_PAGE 2", "REACHED_TARGET 2", "READY"}), since(from));
    EXPECT_EQ(12, mg().param("x").toNumber());
    EXPECT_TRUE(mg().param("busy").toBoolean());
    EXPECT_TRUE(mg().getClass("Marker"));
    EXPECT_EQ("20", mg().config("pages")) << "the config is read again: the in-memory change is gone";
    EXPECT_EQ(gui, mg().gui.get());
    EXPECT_EQ(controller, mg().controller.get());
    EXPECT_EQ(container, root->getBookContainer());
    // Each of the two starts made one transition. The front one belongs to the first start, and
    // the restart must have ended it.
    EXPECT_EQ(2u, transitions.size());
    EXPECT_TRUE(transitions.front()->ended);
}

// The first start is due at 100 ms. The second is made at 60 ms and is due at 160 ms. At 120 ms
// the first one's time has passed, so an empty loadAssets shows that it was given up and not
// merely delayed.
TEST_F(ManagerTest, AStartBeforeTheFirstHasRunSupersedesIt) {
    recordHook("initialize");
    root->start(options(book));
    stage->addChild(root);
    rt::Scheduler::instance().advance(60);
    root->start(options(book));
    rt::Scheduler::instance().advance(60);
    EXPECT_TRUE(loadAssets.empty()) << "the second start waits its own 100 ms";
    rt::Scheduler::instance().advance(40);
    ASSERT_TRUE(waitForReady());
    // The extra 500 ms and the pending work give the superseded start time to show itself. If it
    // still ran, the counts below would be 2 instead of 1.
    rt::Scheduler::instance().advance(500);
    rt::Scheduler::instance().runPending();
    EXPECT_EQ(std::vector<std::string>{"initialize"}, hookCalls);
    EXPECT_EQ(1u, readyCount());
    EXPECT_EQ(1u, transitions.size());
}

// A null options value has to come out as an object, with mobile false and dataPath an empty text.
// The values are read only after the 100 ms that a first start waits.
TEST_F(ManagerTest, StartWithoutOptionsIsAStartWithAnEmptyObject) {
    ASSERT_NO_THROW(root->start(rt::Value::null()));
    stage->addChild(root);
    rt::Scheduler::instance().advance(100);
    EXPECT_TRUE(mg().options.isObject());
    EXPECT_EQ(false, mg().mobile.toBoolean());
    EXPECT_EQ("", mg().param("dataPath").toString());
}

// Each row restarts a started engine (frame 1000 x 700 at 12, 5) with these options.
struct OptionsCase {
    const char* name;
    // A function rather than a value, so that the options object is built inside the loop, after
    // the row's first start, and is not shared between rows.
    std::function<rt::Value()> options;
    // Only the keys listed here are checked. The comparison is strict, so a text "12" would not
    // pass for the number 12.
    std::map<std::string, rt::Value> expected;
};

// The frame is written first and single values after it. A frame of 300 x 200 at 7, 9 together
// with width 500 and x 1 therefore gives x 1, y 9, w 500 and h 200. Zeros and texts that are no
// numbers are passed over, so the value of the first start stays.
TEST_F(ManagerTest, StartOptionsWriteFrameAndPathsInTheirOrder) {
    auto frame = std::make_shared<rt::Sprite>();
    // A sprite has no size of its own. The rectangle drawn from 0, 0 gives it the 300 x 200 that
    // the rows expect as w and h.
    frame->graphics().beginFill(0);
    frame->graphics().drawRect(0, 0, 300, 200);
    frame->setX(7);
    frame->setY(9);
    const OptionsCase cases[] = {
        {"zeros leave earlier values",
         [] { return rt::ValueObject{{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}}; },
         {{"x", 12}, {"y", 5}, {"w", 1000}, {"h", 700}}},
        {"a frame gives all four",
         [&] { return rt::ValueObject{{"frame", rt::Value(frame)}}; },
         {{"x", 7}, {"y", 9}, {"w", 300}, {"h", 200}}},
        {"width and x come after the frame",
         [&] { return rt::ValueObject{{"frame", rt::Value(frame)}, {"width", 500}, {"x", 1}}; },
         {{"x", 1}, {"y", 9}, {"w", 500}, {"h", 200}}},
        {"a number that is no number is not written",
         [] { return rt::ValueObject{{"width", "wide"}, {"x", "left"}}; },
         {{"w", 1000}, {"x", 12}}},
        {"basePath with an empty dataPath empties dataPath",
         [] { return rt::ValueObject{{"basePath", "base/"}, {"dataPath", ""}}; },
         {{"basePath", "base/"}, {"dataPath", ""}}},
        {"dataPath alone leaves basePath",
         [] { return rt::ValueObject{{"dataPath", "data/"}, {"basePath", ""}}; },
         {{"dataPath", "data/"}}},
        {"mobile switches smoothing and blur off",
         [] { return rt::ValueObject{{"mobile", "android"}}; },
         {{"alwaysSmooth", false}, {"pageBlurEnabled", false}}},
        {"no mobile keeps smoothing",
         [] { return rt::ValueObject{{"mobile", false}}; },
         {{"alwaysSmooth", true}}},
    };
    // gtest calls SetUp and TearDown only around the whole test. Without these calls a row would
    // begin with the params the row before had written, and "zeros leave earlier values" would say
    // nothing about its own first start. The last TearDown is left to gtest.
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        rt::Value first = options(book);
        first.set("x", 12);
        first.set("y", 5);
        ASSERT_TRUE(startEngine(first));
        root->start(c.options());  // sub-step 0 runs inside the call
        for (const auto& [key, value] : c.expected)
            EXPECT_TRUE(mg().param(key).strictEquals(value)) << key << " = " << mg().param(key).toString();
    }
    // This goes on with the engine of the last row, whose restart named no path, so basePath is
    // still the one from that row's first start. The table row about dataPath checks dataPath
    // alone, which is why basePath is checked here.
    rt::Value keepBase = rt::ValueObject{{"dataPath", "data/"}};
    root->start(keepBase);
    EXPECT_EQ(book.path(), mg().param("basePath").toString()) << "dataPath alone leaves basePath";
}

// --- the start never stops without saying why

struct FailureCase {
    const char* name;
    // Runs after the row's SetUp and before its start, on a book whose config is already stored.
    // It may spoil files of that book or set params on the manager.
    std::function<void(TempBook&, rt::Value&)> prepare;
    const char* logged;  // a part of the log line
    // True in the library row alone: a start goes on without its asset library but does not reach
    // "READY" without a config it can read.
    bool ready;          // whether the start still ends with "READY"
};

TEST_F(ManagerTest, AFailedStartStepIsLoggedWithItsPathAndReason) {
    const FailureCase cases[] = {
        {"missing asset library", [](TempBook& b, rt::Value&) { fs::remove_all(b.file("Repository.dat")); },
         "Repository.dat failed to load", true},
        {"missing stored config", [](TempBook& b, rt::Value&) { fs::remove_all(b.file("config.dat")); },
         "config.dat could not be read", false},
        {"stored config without its text",
         [](TempBook& b, rt::Value&) {
             // config.dat is a folder with a module.xml in it, which is why other rows delete it
             // with remove_all. This module is well-formed XML, so the reason logged must be the
             // missing text and not a parse error.
             writeFile(b.file("config.dat/module.xml"), R"(<module version="1"><root/></module>)");
         },
         "config.dat could not be read: the module has no xml text", false},
        {"stored config that is no XML once decoded",
         [](TempBook& b, rt::Value&) { b.writeStoredConfig("<config><pages>3</config>"); },
         "config.dat could not be read: ", false},
        {"malformed plain config in config-debug mode",
         [](TempBook& b, rt::Value&) {
             writeFile(b.file("config.xml"), "<config><pages>");
             // Set on the manager and not in the options. It has to be there before the start,
             // which then reads config.xml in place of config.dat.
             Manager::getInstance().param("configDebug", true);
         },
         "config.xml could not be read: ", false},
        {"missing plain config in config-debug mode",
         [](TempBook& b, rt::Value&) {
             fs::remove(b.file("config.xml"));
             Manager::getInstance().param("configDebug", true);
         },
         "config.xml could not be read: ", false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Each row spoils a book of its own, so the fixture's book stays whole for the rows that
        // follow.
        TempBook broken("basic");
        broken.storeConfigXml();
        rt::Value opts = options(broken);
        c.prepare(broken, opts);
        EXPECT_EQ(c.ready, startEngine(opts));
        EXPECT_TRUE(logged(c.logged)) << ::testing::PrintToString(logLines);
        EXPECT_TRUE(logged(broken.path())) << "the line names the file";
    }
}

// The file goes between the two starts, so only the second one fails. A failed read must leave the
// old document in place, hence "20" is still there, and the restart does not get as far as ending
// the running transition, as a successful one does.
TEST_F(ManagerTest, AnEarlierConfigStaysWhenARestartCannotReadItsOwn) {
    ASSERT_TRUE(startEngine(options(book)));
    fs::remove_all(book.file("config.dat"));
    root->start(options(book));
    EXPECT_FALSE(waitForReady());
    EXPECT_EQ("20", mg().config("pages"));
    EXPECT_FALSE(transitions.back()->ended) << "the running transition goes on";
}

// Renaming the library hides it and brings it back with the same content. The first start reaches
// ready without it. A library that has loaded is not requested again by a restart, so the failed
// attempt must not be remembered as a loaded one.
TEST_F(ManagerTest, ALibraryThatFailedIsTriedAgainAtTheNextStart) {
    fs::rename(book.file("Repository.dat"), book.file("Repository.off"));
    ASSERT_TRUE(startEngine(options(book)));
    EXPECT_FALSE(mg().getClass("PageBG"));
    fs::rename(book.file("Repository.off"), book.file("Repository.dat"));
    root->start(options(book));
    ASSERT_TRUE(waitForReady());
    EXPECT_TRUE(mg().getClass("PageBG"));
}

// --- config

TEST_F(ManagerTest, ConfigDebugReadsThePlainFileWithoutThePreHook) {
    // The hook is recorded only to show that it stays silent. In this mode the text is plain to
    // begin with, so there is no decoding for a hook to switch off.
    recordHook("applyConfigXMLPre");
    // With config.dat gone, a start that still read it could not reach ready.
    fs::remove_all(book.file("config.dat"));
    mg().param("configDebug", true);
    ASSERT_TRUE(startEngine(options(book)));
    // The library is requested before the config, so the last entry is the config request.
    EXPECT_EQ("config " + book.path() + "config.xml", loadAssets.back());
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ("600", mg().config("width"));
}

// The config is stored without encoding, so it can be read only if the hook's change takes effect.
// The hook returns nothing: it sets enabled from true to false on the object it was given, and the
// manager must look at that same object afterwards.
TEST_F(ManagerTest, APreHookThatSwitchesDecodingOffGetsThePlainText) {
    book.writeStoredConfig("<config><pages>7</pages><transition>PageSlide</transition></config>", true);
    hooks.set("applyConfigXMLPreHook", rt::ValueFunction([](const rt::ValueArray& args) {
                  EXPECT_TRUE(args.at(0).get("enabled").strictEquals(true));
                  args.at(0).set("enabled", false);
                  return rt::Value();
              }));
    ASSERT_TRUE(startEngine(options(book)));
    EXPECT_EQ("7", mg().config("pages"));
}

TEST_F(ManagerTest, ConfigGivesTextsAndFlagsAsTheParserKeepsThem) {
    // Each element is one case. " true " reads as "true", the comment inside name leaves "ab", an
    // element with children comes back as the markup of its children's side and its own tag, and
    // two elements of one name come back as both markups with a line break between them.
    book.writeStoredConfig(
        "<c><rtl> true </rtl><name>a<!-- note -->b</name><item><x>1</x></item><twice>1</twice><twice>2</twice>"
        "<transition>PageSlide</transition></c>");
    EXPECT_EQ("", mg().config("pages")) << "nothing to read before a config arrived";
    ASSERT_TRUE(startEngine(options(book)));
    EXPECT_TRUE(mg().rtl()) << "outer white space is dropped";
    EXPECT_TRUE(root->rtl());
    EXPECT_EQ("ab", mg().config("name")) << "comments are dropped";
    EXPECT_EQ("<item><x>1</x></item>", mg().config("item"));
    EXPECT_EQ("<twice>1</twice>\n<twice>2</twice>", mg().config("twice"));
    EXPECT_EQ("", mg().config("absent"));
    // An absent entry is an empty text, which turns into 0. Code that reads a number from the
    // config therefore gets 0 for a missing one and not NaN.
    EXPECT_EQ(0, rt::Value(mg().config("absent")).toNumber());

    // The flag was on up to here, so this also shows that rtl follows the current document and not
    // a value taken at the start.
    root->setConfigVar("rtl", "True");
    EXPECT_FALSE(mg().rtl()) << "only the exact word counts";
}

TEST_F(ManagerTest, SetConfigVarAppendsOrReplacesAndKeepsOneElement) {
    ASSERT_TRUE(startEngine(options(book)));
    root->setConfigVar("listencaption", "Listen");
    auto found = root->getConfigVar("listencaption");
    // ASSERT ends the test when the count is wrong. With EXPECT the next line would index an empty
    // vector.
    ASSERT_EQ(1u, found.size());
    EXPECT_STREQ("Listen", found[0].text().get());

    root->setConfigVar("content", "plain");
    found = root->getConfigVar("content");
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("plain", mg().config("content")) << "the element's children give way to the text";
    EXPECT_TRUE(root->getConfigVar("nothing").empty());

    // This puts a second pages element straight into the document, past setConfigVar. The call
    // after it must leave a single element with "5", so that neither "20" nor "99" can be read any
    // more.
    mg().configXML()->document_element().append_child("pages").text().set("99");
    root->setConfigVar("pages", "5");
    EXPECT_EQ(1u, root->getConfigVar("pages").size());
    EXPECT_EQ("5", mg().config("pages"));
}

// A hostile config may nest an element a million levels deep: replacing it must not recurse.
TEST_F(ManagerTest, SetConfigVarReplacesElementsOfAnyDepth) {
    ASSERT_TRUE(startEngine(options(book)));
    // Freeing or replacing with one call per level would need a million stack frames. At only 32
    // bytes each that is 32 MB, more than a usual thread stack holds.
    constexpr int kDepth = 1000000;
    pugi::xml_node config = mg().configXML()->document_element();
    // The book already has a content element, so the one added here is a deep duplicate. Of the
    // two elements named deep, one keeps its place and gets the new text while the other goes.
    // Both ways of dropping a subtree thus meet the full depth.
    for (const char* name : {"content", "deep", "deep"}) {
        pugi::xml_node at = config.append_child(name);
        at.append_attribute("kept").set_value("no");
        for (int level = 0; level < kDepth; ++level) {
            at = at.append_child("level");
            // Levels 0, 1000, 2000 and so on get a second child, 1000 in all for each element, so
            // the tree is not a plain chain and siblings must be dropped too. at has already moved
            // down one level, hence the step back to its parent.
            if (level % 1000 == 0) at.parent().append_child("side").text().set("x");
        }
        at.text().set("bottom");
    }
    root->setConfigVar("content", "plain");
    root->setConfigVar("deep", "shallow");
    EXPECT_EQ("plain", mg().config("content"));
    EXPECT_EQ("shallow", mg().config("deep")) << "the deep duplicate went as well";
    ASSERT_EQ(1u, root->getConfigVar("deep").size());
    // The first child has no sibling, so the text is all that is left inside the element.
    EXPECT_FALSE(root->getConfigVar("deep")[0].first_child().next_sibling());
    EXPECT_STREQ("no", root->getConfigVar("deep")[0].attribute("kept").value()) << "the element itself stays";
}

TEST_F(ManagerTest, EncodeAndDecodeRoundTripArabicText) {
    // The title has seven Arabic letters, which take two bytes each in UTF-8. A step that dropped
    // or changed bytes above 127 would show in the comparison.
    const std::string xml = "<c><title>\u0627\u0644\u0623\u0646\u0647\u0627\u0631</title></c>";
    auto doc = Manager::decode(Manager::encode(xml));
    EXPECT_STREQ("\u0627\u0644\u0623\u0646\u0647\u0627\u0631", doc->document_element().child("title").text().get());
    // decode hands back a parsed document, so an element that is never closed must throw instead
    // of giving a partial tree.
    EXPECT_THROW(Manager::decode(Manager::encode("<c>")), std::runtime_error);
}

// --- parameters, classes, hooks, log

TEST_F(ManagerTest, ParamsHaveTheirDefaultsAndAreNeverCleared) {
    EXPECT_EQ("dat", root->getParamVar("configFileExtension").toString());
    EXPECT_EQ(15, root->getParamVar("interactionStackSize").toNumber());
    EXPECT_TRUE(root->getParamVar("alwaysSmooth").strictEquals(true));
    EXPECT_TRUE(root->getParamVar("w").isUndefined());
    root->setParam("zoomCloseBtn", 3);
    // Null and undefined are passed over and leave the 3 in place, whereas 0 is a value and is
    // written. Start options differ in this: there a 0 for x, y, width or height leaves the
    // earlier value.
    root->setParam("zoomCloseBtn", rt::Value::null());
    root->setParam("zoomCloseBtn", rt::Value());
    EXPECT_EQ(3, root->getParamVar("zoomCloseBtn").toNumber());
    root->setParam("zoomCloseBtn", 0);
    EXPECT_TRUE(root->getParamVar("zoomCloseBtn").strictEquals(0));
}

TEST_F(ManagerTest, RegisteredClassAssetsComeBeforeTheEngineDomain) {
    auto first = std::make_shared<rt::Sprite>();
    first->setName("host PageBG");
    // A class asset may be a function that makes the instance or a ready object. PageBG is
    // registered in both forms, and the name given to the sprite tells which of them was used.
    root->setClassAsset("PageBG", rt::ValueFunction([first](const rt::ValueArray&) { return rt::Value(first); }));
    root->setClassAsset("PageBG", rt::Value(std::make_shared<rt::Sprite>()));
    root->setClassAsset("SpineShadow", "");
    auto later = std::make_shared<rt::Sprite>();
    root->setClassAsset("SpineShadow", rt::Value(later));
    ASSERT_TRUE(startEngine(options(book)));

    auto bg = mg().newInstance("PageBG");
    ASSERT_NE(nullptr, bg);
    EXPECT_EQ("host PageBG", bg->name()) << "the first registration of a name wins";
    auto shadow = mg().newInstance("SpineShadow");
    ASSERT_NE(nullptr, shadow);
    EXPECT_NE(later, shadow) << "an empty registration sends the lookup to the library, not on to later entries";
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<rt::MovieClip>(shadow)) << "the library's symbol, a clip";
    EXPECT_FALSE(mg().getClass("Nothing"));
    // The domain passed here is empty. PageBG is found because assets are looked at first.
    // ZoomCloseBtn is not, though the next line finds it without a domain, so a given domain
    // replaces the engine's own and is not searched in addition to it.
    EXPECT_TRUE(mg().getClass("PageBG", std::make_shared<rt::ClassDomain>())) << "assets win over any domain";
    EXPECT_FALSE(mg().getClass("ZoomCloseBtn", std::make_shared<rt::ClassDomain>())) << "no fall-back domain";
    EXPECT_TRUE(mg().getClass("ZoomCloseBtn"));
}

TEST_F(ManagerTest, HooksCallTheHostMethodNamedAfterThem) {
    // This has to be asked before the start, which is what hands the hooks object over. Until then
    // a hook gives undefined and does not fail.
    EXPECT_TRUE(mg().hook("rootFunc").isUndefined()) << "no hooks object yet";
    rt::ValueArray seen;
    hooks.set("rootFuncHook", rt::ValueFunction([&](const rt::ValueArray& args) {
                  seen = args;
                  return rt::Value("answer");
              }));
    hooks.set("getSharedObHook", rt::ValueFunction([](const rt::ValueArray&) {
                  return rt::Value(rt::ValueObject{{"data", rt::Value::object()}});
              }));
    // The clock is not moved and root is not on the stage. The hooks already work after this call,
    // so they are taken over inside it and not after the 100 ms.
    root->start(options(book));
    EXPECT_EQ("answer", mg().rootFunc("openPanel", rt::ValueArray{1, 2}).toString());
    // The arguments arrive as one array: the host function sees the name and an array of length 2,
    // not three single arguments.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("openPanel", seen[0].toString());
    EXPECT_EQ(2u, seen[1].length());
    EXPECT_TRUE(mg().getSharedOb().get("data").isObject());
    EXPECT_TRUE(mg().hook("missing", {1}).isUndefined());
}

TEST_F(ManagerTest, TheLoadAssetHookMayRewriteTheRequest) {
    const std::string elsewhere = book.path() + "moved/";
    fs::create_directories(book.file("moved"));
    fs::rename(book.file("config.dat"), book.file("moved/config.dat"));
    hooks.set("loadAssetHook", rt::ValueFunction([&](const rt::ValueArray& args) {
                  // The request object is changed in place, and the function returns nothing. The
                  // file was moved away, so the start can reach ready only if the manager loads
                  // from the url written here.
                  if (args.at(0).toString() == "config") args.at(1).set("url", elsewhere + "config.dat");
                  return rt::Value();
              }));
    EXPECT_TRUE(startEngine(options(book)));
}

TEST_F(ManagerTest, GetURLRequestServesGetFileOnly) {
    ASSERT_TRUE(startEngine(options(book)));
    // Cleared so that the positions 0 and 2 below count from this one call.
    logLines.clear();
    EXPECT_EQ("a/b.png", mg().getURLRequest(Manager::GET_FILE, rt::ValueObject{{"file", "a/b.png"}}).url);
    EXPECT_EQ("getURLRequest Get file", logLines.at(0));
    EXPECT_EQ("a/b.png", logLines.at(2));
    // The same options under LOG give an empty url: the kind of request decides, not the file that
    // is named.
    EXPECT_EQ("", mg().getURLRequest(Manager::LOG, rt::ValueObject{{"file", "a/b.png"}}).url);
}

TEST_F(ManagerTest, TheDebugTextIsEmptiedPast85Lines) {
    // Set ahead of the start, after which the text field exists as a child of root.
    mg().param("debugTxt", true);
    ASSERT_TRUE(startEngine(options(book)));
    ASSERT_NE(nullptr, mg().debugTxt);
    EXPECT_EQ(root, mg().debugTxt->parent());
    for (int i = 0; i < 120; ++i) mg().log("line " + std::to_string(i));
    const std::string text = mg().debugTxt->text();
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_LE(lines, 86);
    EXPECT_NE(std::string::npos, text.find("line 119\n\r"));
    EXPECT_EQ(std::string::npos, text.find("line 0\n")) << "the old lines went";
    EXPECT_EQ("line 119", logLines.back()) << "the host's log gets every line";
}

TEST_F(ManagerTest, StagePressAndReleaseSetMouseDown) {
    ASSERT_TRUE(startEngine(options(book)));
    std::vector<std::string> onStage;
    // An entry refers to its dispatcher weakly, so lock gives null for one that is gone and the
    // comparison skips it. The counts below must be 1, since a second listener of a type would
    // handle each press twice.
    for (const rt::ListenerRegistry::Entry& entry : mg().listeners)
        if (entry.dispatcher.lock() == stage) onStage.push_back(entry.type);
    EXPECT_EQ(1, std::count(onStage.begin(), onStage.end(), "mouseDown"));
    EXPECT_EQ(1, std::count(onStage.begin(), onStage.end(), "mouseUp"));
    stage->dispatchEvent(rt::Event("mouseDown"));
    EXPECT_TRUE(mg().mouseDown);
    stage->dispatchEvent(rt::Event("mouseUp"));
    EXPECT_FALSE(mg().mouseDown);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The reader quitting while a page loads: the manager, made before any clip played, still holds the
// page's playing preloader when the process exits. The sanitizer sweep sees a use after free if the
// registry of playing clips ends before the manager.
TEST(ManagerDeathTest, AManagerHoldingAPlayingClipEndsCleanlyAtExit) {
    // The block runs in a child process, so the reset and the exit do not touch the manager of the
    // test run itself. A crash while static objects are destroyed ends the child by a signal or
    // another code and fails the test.
    EXPECT_EXIT(
        {
            Manager::resetInstance();
            Manager& manager = Manager::getInstance();
            auto preloader = rt::MovieClip::create(rt::Timeline{3});
            preloader->play();
            // exit() frees no locals: the manager must hold the clip alone.
            manager.param("preloader", rt::Value(std::shared_ptr<rt::DisplayObject>(std::move(preloader))));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine::test
