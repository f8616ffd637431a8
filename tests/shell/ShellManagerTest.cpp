// The shell Manager's services without the chain: host options, parameters, class lookup, the
// store name, language lookup and the debug text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/display/MovieClip.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/values/Errors.h"
#include "runtime/text/TextField.h"
#include "shell/Hooks.h"
#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

// The parse result is not looked at here, so callers must pass well-formed XML. The document is
// shared because tests assign it straight to parameters().settingsXML, which stands in for the
// chain's own settings load.
std::shared_ptr<pugi::xml_document> settings(const std::string& xml) {
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_string(xml.c_str());
    return doc;
}

class ShellManagerTest : public ShellTest {
protected:
    // Runs step 0 only: the settings file of an empty folder does not exist.
    void startWith(const rt::Value& options) {
        // The root is still null on a first call, so start() creates it and hands it the options.
        // A test that repeats this must reset the root first, or start() restarts the old one
        // instead.
        start(options);
        // These 100 ms are on the virtual clock and cost no real waiting.
        rt::Scheduler::instance().advance(100);
    }
};

// A lone bookPath also serves as the data path, an explicit dataPath wins over it, and basePath
// fills in for neither of the other two.
TEST_F(ShellManagerTest, HostOptionsSetThePathsInTheirOrder) {
    struct Case {
        rt::Value options;
        const char* basePath;
        const char* bookPath;
        const char* dataPath;
    };
    // Options left out are expected to read as empty text, not as undefined. The second row gives
    // just "c/" as bookPath and finds it under dataPath too, while the third shows "d/" taking its
    // place.
    const std::vector<Case> cases{
        {rt::ValueObject{{"basePath", "a/"}, {"dataPath", "b/"}}, "a/", "", "b/"},
        {rt::ValueObject{{"bookPath", "c/"}}, "", "c/", "c/"},
        {rt::ValueObject{{"bookPath", "c/"}, {"dataPath", "d/"}}, "", "c/", "d/"},
        {rt::ValueObject{{"basePath", "a/"}}, "a/", "", ""},
        {rt::ValueObject{}, "", "", ""},
    };
    for (const Case& c : cases) {
        // The cases share one test body, so the fixture is torn down and set up by hand to give
        // each a new Manager. Without that, a path set by one row could still be there for the
        // next.
        TearDown();
        SetUp();
        // SetUp() leaves the root alone. While it is set, start() would restart the previous
        // case's shell rather than create a new one.
        root.reset();
        startWith(c.options);
        EXPECT_EQ(mg().param("basePath").toString(), c.basePath);
        EXPECT_EQ(mg().param("bookPath").toString(), c.bookPath);
        EXPECT_EQ(mg().param("dataPath").toString(), c.dataPath);
    }
}

// Defaults can be read before any start. A key that is not in the list throws on reading as well
// as on writing, so a misspelt name is found at once.
TEST_F(ShellManagerTest, ParametersKeepTheirDefaultsRefuseUnknownKeysAndNeverGoBackToUnset) {
    EXPECT_EQ(mg().param("profile").toString(), "normal");
    EXPECT_EQ(mg().param("thumbExtension").toString(), "png");
    EXPECT_EQ(mg().param("configFileExtension").toString(), "dat");
    EXPECT_EQ(mg().param("englishFont").toString(), "Arial");
    EXPECT_EQ(mg().param("arabicFont").toString(), "Traditional Arabic");
    EXPECT_EQ(mg().param("debugTxtColor").toNumber(), 0xFF0000);
    EXPECT_TRUE(mg().param("thumbHoverEffect").toBoolean());
    // A known key without a default reads as undefined and does not throw, which tells it apart
    // from an unknown one.
    EXPECT_TRUE(mg().param("exitFunc").isUndefined());
    // Going to true and back to false has to leave a real boolean. If false were treated as "no
    // value", isBool() below would fail although toBoolean() would still give false.
    mg().param("debug", true);
    mg().param("debug", false);
    EXPECT_TRUE(mg().param("debug").isBool());
    EXPECT_FALSE(mg().param("debug").toBoolean());
    // Writing null after that must not bring the parameter back to a true or unset state, so it
    // still converts to false.
    mg().param("debug", rt::Value::null());
    EXPECT_FALSE(mg().param("debug").toBoolean());
    EXPECT_THROW(mg().param("debugg"), rt::ArgumentError);
    EXPECT_THROW(mg().param("debugg", 1), rt::ArgumentError);
    // The key is refused whatever the value is: an undefined value does not turn the call into a
    // harmless no-op.
    EXPECT_THROW(mg().param("debugg", rt::Value()), rt::ArgumentError);
    EXPECT_TRUE(mg().param("settingsXML").isUndefined());
}

// Definitions are added from the weakest to the strongest and none is removed. Each later answer
// therefore shows that the new name wins over those already in the domain.
TEST_F(ShellManagerTest, GetClassTriesTheHostThenDeviceThenLanguageThenTheName) {
    startWith(rt::ValueObject{});
    auto domain = std::make_shared<rt::ClassDomain>();
    // Makes a factory whose clip carries the name it was defined under, so the name of the created
    // object tells which definition getClass() chose. The cast gives the inner lambda the base
    // pointer as its return type.
    auto named = [](const char* name) {
        return [name] {
            auto clip = std::make_shared<rt::MovieClip>();
            clip->setName(name);
            return std::static_pointer_cast<rt::DisplayObject>(clip);
        };
    };
    // Looks the class up afresh on each call, so it sees the definitions, settings and hook as
    // they are at that moment. An empty factory is what getClass() gives when no candidate is
    // defined, and it must not be called.
    auto found = [&] {
        auto factory = mg().getClass("Dialog", domain);
        return factory ? factory()->name() : std::string("nothing");
    };
    EXPECT_EQ(found(), "nothing");
    domain->define("Dialog", named("Dialog"));
    EXPECT_EQ(found(), "Dialog");
    domain->define("Dialog_Arabic", named("Dialog_Arabic"));
    EXPECT_EQ(found(), "Dialog") << "no language before the settings";
    // The language is what turns "Dialog" into the candidate "Dialog_Arabic". That definition
    // already existed one step earlier but could not be chosen.
    mg().parameters().settingsXML = settings("<settings><language>Arabic</language></settings>");
    EXPECT_EQ(found(), "Dialog_Arabic");
    // Both suffixed names are defined now, so this shows the device variant being taken before the
    // language variant.
    domain->define("Dialog_mobile", named("Dialog_mobile"));
    EXPECT_EQ(found(), "Dialog_mobile");
    domain->define("Custom", named("Custom"));
    // The host answers by writing className into the object passed as the second argument; its
    // return value is undefined and carries nothing. The name it gives is looked up in the same
    // domain, where "Custom" was defined just above.
    mg().options.set("hooksClass", rt::ValueObject{{"getClassHook", rt::ValueFunction([](const rt::ValueArray& args) {
                                                        args.at(1).set("className", "Custom");
                                                        return rt::Value();
                                                    })}});
    EXPECT_EQ(found(), "Custom");
}

// The name is the prefix, the title and the id run together: "My Book" and "42" give "Calvenor" +
// "MyBook" + "42". Since it identifies the saved record, a change to the rule would make existing
// records unreachable.
TEST_F(ShellManagerTest, TheStoreNameIsTheWholeNameWithoutSpaces) {
    EXPECT_EQ(Manager::storeName("My Book", "42"), "CalvenorMyBook42");
    EXPECT_EQ(Manager::storeName("", ""), "Calvenor");
    // Cut to ten characters, these two would share one record.
    EXPECT_NE(Manager::storeName("Geography Grade7", "1"), Manager::storeName("History Grade7", "1"));
}

// Falling back to the key means a caller has something to show even when no translation can be
// found.
TEST_F(ShellManagerTest, LangGivesTheKeyWithoutSettingsOrLanguageAndTheTextOtherwise) {
    EXPECT_EQ(mg().lang("exitconfirm").toString(), "exitconfirm");
    mg().parameters().settingsXML = settings("<settings/>");
    EXPECT_EQ(mg().lang("exitconfirm").toString(), "exitconfirm");
    // The language name is matched with its case: "english" finds no texts, while "English" does.
    mg().parameters().settingsXML = settings("<settings><language>english</language></settings>");
    EXPECT_EQ(mg().lang("exitconfirm").toString(), "exitconfirm");
    mg().parameters().settingsXML = settings("<settings><language>English</language></settings>");
    EXPECT_EQ(mg().lang("exitconfirm").toString(), "Are you sure you want to exit?");
    EXPECT_EQ(mg().lang("nosuchkey").toString(), "nosuchkey");
    // Keys are matched with their case as well. This spelling falls back to itself, and the one
    // below with a capital T finds the text.
    EXPECT_EQ(mg().lang("chapterstitle").toString(), "chapterstitle");
    EXPECT_EQ(mg().lang("chaptersTitle").toString(), "Chapters");
}

// lang() normally gives text, but a class chosen by the host comes back as a function that creates
// the display object. Callers have to check isFunction() before they treat the result as a string.
TEST_F(ShellManagerTest, ALanguageClassNamedByTheHostComesBackAsAClass) {
    startWith(rt::ValueObject{});
    mg().parameters().settingsXML = settings("<settings><language>English</language></settings>");
    // The class has to be defined in langDomain, since that is where the name given by the hook is
    // looked up for a caption.
    mg().langDomain->define("ListenArt", [] { return std::make_shared<rt::MovieClip>(); });
    mg().options.set("hooksClass", rt::ValueObject{{"getClassHook", rt::ValueFunction([](const rt::ValueArray& args) {
                                                        // The hook is asked with the language and the key
                                                        // joined by an underscore. Other names pass through
                                                        // unchanged, which is why "enlargecaption" below
                                                        // still gives its plain text.
                                                        if (args.at(0).toString() == "English_listencaption")
                                                            args.at(1).set("className", "ListenArt");
                                                        return rt::Value();
                                                    })}});
    rt::Value listen = mg().lang("listencaption");
    ASSERT_TRUE(listen.isFunction());
    EXPECT_NE(listen.call().displayObject(), nullptr);
    EXPECT_EQ(mg().lang("enlargecaption").toString(), "Enlarge");
}

// The length is tested before the new line is added. With 1100 characters the text is kept and
// grows to 1103; with 1101 it is emptied first and holds just the new line.
TEST_F(ShellManagerTest, TheDebugTextIsEmptiedOnlyOnceLongerThan1100Characters) {
    mg().debugTxt = std::make_shared<rt::TextField>();
    mg().debugTxt->setText(std::string(1100, 'a'));
    mg().log("x");
    EXPECT_EQ(mg().debugTxt->text(), std::string(1100, 'a') + "x\n\r");
    mg().debugTxt->setText(std::string(1101, 'a'));
    mg().log("y");
    EXPECT_EQ(mg().debugTxt->text(), "y\n\r");
}

// The brand element needs no particular child for this: a link with text is enough, and settings
// without the element give false.
TEST_F(ShellManagerTest, BrandIsSupportedWhenAnyBrandElementHasText) {
    mg().parameters().settingsXML = settings("<settings/>");
    EXPECT_FALSE(mg().brandSupported());
    mg().parameters().settingsXML = settings("<settings><brand><link>x</link></brand></settings>");
    EXPECT_TRUE(mg().brandSupported());
}

// A bad page count does not stop the book. It counts as one page, and the log line names the file
// and quotes the value so that the book's maker can find it.
TEST_F(ShellManagerTest, PagesIsAWholeCountUpToTheBoundAndAnythingElseIsOneLoggedPage) {
    TempFolder book;
    // The host options matter here for two reasons: their log function fills logLines, and their
    // book folder appears in the path that the message quotes.
    startWith(hostOptions(book.path()));
    const std::string file = book.path() + "settings.dat";
    struct Case {
        const char* pages;
        int count;
        const char* shown;  // how the log line quotes it; nullptr: nothing is logged
    };
    // Spaces around a number are accepted, and both 1 and 10000 are within the range. In the
    // quoted text a line break becomes a space, and a long value is cut: the 45 digits of the last
    // case show their first 40 followed by three dots.
    for (const Case& c : {Case{"12", 12, nullptr}, Case{" 1 ", 1, nullptr}, Case{"10000", 10000, nullptr},
                          Case{"", 1, ""}, Case{"0", 1, "0"}, Case{"-3", 1, "-3"}, Case{"2.5", 1, "2.5"},
                          Case{"NaN", 1, "NaN"}, Case{"10001", 1, "10001"}, Case{"1e300", 1, "1e300"},
                          Case{"12\nNaN", 1, "12 NaN"},
                          Case{"123456789012345678901234567890123456789012345", 1,
                               "1234567890123456789012345678901234567890..."}}) {
        SCOPED_TRACE(c.pages);
        mg().parameters().settingsXML = settings(std::string("<settings><pages>") + c.pages + "</pages></settings>");
        // Start-up and the earlier cases have logged lines of their own, and the comparison below
        // is with the whole list.
        logLines.clear();
        EXPECT_EQ(mg().pageCount(), c.count);
        // A null pointer means that no line is expected. The empty string is different: an empty
        // pages element is logged, with nothing between the quotes.
        if (!c.shown) {
            EXPECT_TRUE(logLines.empty());
            continue;
        }
        EXPECT_EQ(logLines, (std::vector<std::string>{"the settings file " + file + ": pages \"" + c.shown +
                                                       "\" is no page count from 1 to 10000; the book counts as one page"}));
    }
}

// The hooks object is the shell's side of the engine's calls. Some hooks pass the call on to the
// host, others are answered from the shell's own parameters and store.
TEST_F(ShellManagerTest, HooksRelayToTheHostAndAnswerFromTheShell) {
    startWith(rt::Value(rt::ValueObject{{"dataPath", "data/"}}));
    std::vector<std::string> relayed;
    // Builds a host hook that notes its name and first argument. The list is captured by
    // reference, so it has to outlive the hooks set below.
    auto record = [&relayed](const char* name) {
        return rt::ValueFunction([&relayed, name](const rt::ValueArray& args) {
            relayed.push_back(std::string(name) + " " + (args.empty() ? "" : args[0].toString()));
            if (std::string(name) == "applyConfigXMLPre") args[0].set("enabled", false);
            return rt::Value();
        });
    };
    // Both load hooks are offered so that the test can tell which one the shell picks for a load
    // announced by the engine.
    mg().options.set("hooksClass", rt::ValueObject{{"loadCXAssetHook", record("loadCXAsset")},
                                                   {"loadAssetHook", record("loadAsset")},
                                                   {"applyConfigXMLPreHook", record("applyConfigXMLPre")}});
    rt::Value hooks = mg().hooks;
    hooks.get("loadAssetHook").call({"config", rt::ValueObject{{"url", "c"}}});
    rt::Value encoding = rt::ValueObject{{"enabled", false}};
    hooks.get("applyConfigXMLPreHook").call({encoding});
    // The engine's loadAssetHook call arrives at the host as loadCXAssetHook, which keeps engine
    // loads apart from the shell's own. The second entry ends in the text form of an object
    // argument.
    EXPECT_EQ(relayed, (std::vector<std::string>{"loadCXAsset config", "applyConfigXMLPre [object Object]"}));
    EXPECT_FALSE(encoding.get("enabled").toBoolean()) << "the host turned decoding off";
    // The first argument names the function and the second is the array of its arguments. An
    // unknown name gives undefined instead of throwing, as the next check shows.
    EXPECT_EQ(hooks.get("rootFuncHook").call({"getParam", rt::ValueArray{"dataPath"}}).toString(), "data/");
    EXPECT_TRUE(hooks.get("rootFuncHook").call({"noSuchFunction", rt::ValueArray{}}).isUndefined());
    EXPECT_TRUE(hooks.get("getSharedObHook").call().isUndefined()) << "no store before step 2";
    // The store is put in by hand because step 2, which would open it, has not run.
    mg().sharedOb = rt::SharedObject::getLocal("CalvenorTest");
    rt::Value store = hooks.get("getSharedObHook").call();
    // The write goes through the hook's object and is read back from sharedOb below, so the engine
    // works on the shell's live data and not on a copy.
    store.get("data").set("pageBrightness", 0.5);
    EXPECT_TRUE(store.get("flush").call().toBoolean());
    EXPECT_EQ(mg().sharedOb->data().get("pageBrightness").toNumber(), 0.5);
}

// The text goes through the same lookup as lang(): a known key gives its sentence and an unknown
// one is shown as it is. The recording device keeps the calls, so nothing has to appear on a
// screen.
TEST_F(ShellManagerTest, ToastShowsTheTranslatedText) {
    startWith(rt::ValueObject{});
    mg().parameters().settingsXML = settings("<settings><language>English</language></settings>");
    mg().toast("bookmarked", false);
    mg().toast("nokey", true);
    const auto toasts = device->callsOf("toast");
    // This has to stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].args.at(0), "The page has been bookmarked!");
    EXPECT_EQ(toasts[1].args.at(0), "nokey");
}

}  // namespace
}  // namespace shell::test
