// The text factory: which font modules it asks for and in what order, what it registers, and the
// defaults of its text blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/text/TextField.h"
#include "shell/utils/TextManager.h"
#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

using Names = std::vector<std::string>;

// Each case works on a real folder of font modules and checks what the factory asked for, through
// its history, the recorded load kinds and the log lines.
class TextManagerTest : public ShellTest {
protected:
    // The text factory keeps the Manager it was made with: made after the fixture's fresh one.
    void SetUp() override {
        ShellTest::SetUp();
        factory = std::make_unique<TextManager>();
    }
    void TearDown() override {
        // The factory goes before the base fixture is torn down, the reverse of SetUp, because it
        // still holds that fixture's Manager.
        factory.reset();
        ShellTest::TearDown();
    }

    // A data folder whose data/fonts holds the sample book's font modules and `list` as fonts.xml
    // (none when empty).
    void useFonts(const std::string& list) {
        // The folders must exist before the copy. Only these three modules are there, so any other
        // name a list gives ends in a failed load.
        fs::create_directories(data.file("data/fonts"));
        for (const char* module : {"Times New Roman.mod", "Traditional Arabic.mod", "Arial.mod"})
            fs::copy_file(englishBook() + "data/fonts/" + module, data.file("data/fonts") / module);
        if (!list.empty()) writeFile(data.file("data/fonts/fonts.xml"), list);
        // Step 0 takes the host's log and the paths; the chain then stops at the missing settings.
        start(hostOptions(data.path()));
        rt::Scheduler::instance().advance(100);
        // Loads recorded during the start are dropped here, so a test can compare the whole of
        // kinds with what its own font loading asked for. The log lines are kept.
        kinds.clear();
    }

    // Loads the fonts; true when the callback came exactly once.
    bool loadFonts() {
        int calls = 0;
        factory->loadFonts([&calls] { ++calls; });
        runUntil([&calls] { return calls > 0; });
        // runUntil stops at the first callback. The extra time lets a wrong second one arrive, so
        // the comparison below fails for two calls as well as for none.
        rt::Scheduler::instance().advance(100);
        return calls == 1;
    }

    // Matches a whole line, not a part of one; a test that knows only the beginning has to search
    // logLines itself.
    bool logged(const std::string& line) {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }

    // Replaces the whole settings document with one that holds only the language. Text blocks made
    // afterwards follow it, so a test can switch languages without making a new factory.
    void setLanguage(const std::string& language) {
        auto doc = std::make_shared<pugi::xml_document>();
        doc->append_child("settings").append_child("language").text() = language.c_str();
        mg().parameters().settingsXML = doc;
    }

    std::shared_ptr<rt::TextField> text(const rt::Value& options) {
        auto field = std::dynamic_pointer_cast<rt::TextField>(factory->getText(options));
        EXPECT_TRUE(field);
        return field;
    }

    TempFolder data;
    std::unique_ptr<TextManager> factory;
};

// With no fonts.xml the names come from the parameters alone, and both are requested as loads of
// kind "font".
TEST_F(TextManagerTest, WithoutAListTheTwoParameterFontsLoadInOrder) {
    useFonts("");
    ASSERT_TRUE(loadFonts());
    EXPECT_EQ(factory->history(), (Names{"Arial.mod", "Traditional Arabic.mod"}));
    EXPECT_EQ(kinds, (Names{"font", "font"}));
}

TEST_F(TextManagerTest, ListedModulesLoadOnceEachInListOrderAndRegisterTheirFaces) {
    useFonts(R"(<fonts><font file="Times New Roman.mod"/><font file="Times New Roman.mod"/>
                <font file="Missing.mod"/><font file="Traditional Arabic.mod"/></fonts>)");
    ASSERT_TRUE(loadFonts());
    // Four entries give three requests, since the repeated one is only logged. Missing.mod stays
    // in the history although its load fails, and the chain goes on. Arial.mod is added at the end
    // because the list lacks it; Traditional Arabic.mod is listed already and is not added again.
    EXPECT_EQ(factory->history(), (Names{"Times New Roman.mod", "Missing.mod", "Traditional Arabic.mod", "Arial.mod"}));
    EXPECT_TRUE(logged("Font already loaded: Times New Roman.mod"));
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& l) { return l.starts_with("io error"); }));
    Names faces;
    for (const auto& face : factory->registered()) faces.push_back(face.family + " " + face.name);
    // Faces are registered in module order: four, then none for the missing module, then two, then
    // four.
    EXPECT_EQ(faces, (Names{"Times New Roman regular", "Times New Roman bold", "Times New Roman italic",
                            "Times New Roman boldItalic", "Traditional Arabic regular", "Traditional Arabic bold",
                            "Arial regular", "Arial bold", "Arial italic", "Arial boldItalic"}));
}

// The check looks for the font's name inside the list, not for an equal file name: "Arial
// Narrow.mod" contains "Arial", so Arial.mod is never requested. Traditional Arabic occurs nowhere
// and is still added.
TEST_F(TextManagerTest, AListThatMentionsAParameterFontAnywhereGetsNoEntryForIt) {
    useFonts(R"(<fonts><font file="Arial Narrow.mod"/></fonts>)");
    ASSERT_TRUE(loadFonts());
    EXPECT_EQ(factory->history(), (Names{"Arial Narrow.mod", "Traditional Arabic.mod"}));
}

TEST_F(TextManagerTest, AFontEntryThatNamesNoFileIsOneLoggedLineAndTheRestLoad) {
    useFonts(R"(<fonts><font/><font file=""/><font file="Times New Roman.mod"/></fonts>)");
    ASSERT_TRUE(loadFonts());
    EXPECT_EQ(factory->history(), (Names{"Times New Roman.mod", "Arial.mod", "Traditional Arabic.mod"}));
    const std::string line = "the font list " + data.path() + "data/fonts/fonts.xml has a font entry that names no file; it is passed over";
    // A missing file attribute and an empty one are treated alike, and each logs this same line,
    // hence two.
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), line), 2);
}

// Calls the static list reader directly, with no files or loading. The 150000 nested elements
// would exhaust the stack of a reader that recursed once per level. Parameter fonts are passed
// without ".mod" and come back with it, and any logged line fails the test.
TEST_F(TextManagerTest, ADeeplyNestedFontListStillGetsTheParameterFonts) {
    constexpr int kDepth = 150000;
    std::string list = "<fonts><font file=\"Times New Roman.mod\"/>";
    for (int i = 0; i < kDepth; ++i) list += "<a>";
    for (int i = 0; i < kDepth; ++i) list += "</a>";
    list += "</fonts>";
    const auto files = TextManager::fontFiles(list, {"Arial", "Traditional Arabic"}, "fonts.xml",
                                              [](const std::string& line) { ADD_FAILURE() << line; });
    EXPECT_EQ(files, (Names{"Times New Roman.mod", "Arial.mod", "Traditional Arabic.mod"}));
}

// Of f0 to f69 the first 64 are kept, so f63 is last. The limit covers the parameter fonts too:
// neither follows f63. None of these files exists, which doesn't matter, as the history counts
// requests and not successes.
TEST_F(TextManagerTest, AFontListLoadsAtMost64Modules) {
    std::string list = "<fonts>";
    for (int i = 0; i < 70; ++i) list += "<font file=\"f" + std::to_string(i) + ".mod\"/>";
    useFonts(list + "</fonts>");
    ASSERT_TRUE(loadFonts());
    EXPECT_EQ(factory->history().size(), 64u);
    EXPECT_EQ(factory->history().back(), "f63.mod");
}

// The text breaks off inside an attribute. The outcome is the same as with no list at all: both
// parameter fonts, in their order.
TEST_F(TextManagerTest, AFontListThatIsNoXmlCountsAsEmpty) {
    useFonts("<fonts><font file=");
    ASSERT_TRUE(loadFonts());
    EXPECT_EQ(factory->history(), (Names{"Arial.mod", "Traditional Arabic.mod"}));
}

TEST_F(TextManagerTest, TextBlockDefaultsAndTheArabicRules) {
    setLanguage("English");
    // An empty value instead of an options object is accepted and gives every default.
    auto plain = text(rt::Value());
    EXPECT_EQ(plain->text(), "");
    const rt::TextFormat f = plain->defaultTextFormat();
    EXPECT_EQ(f.font, "Arial");
    EXPECT_EQ(f.size, 18);
    EXPECT_EQ(f.align, rt::TextFormatAlign::Center);
    EXPECT_EQ(f.bold, false);
    EXPECT_EQ(plain->textColor(), 0u);
    EXPECT_FALSE(plain->selectable());

    // With langConvert the text is a key that is looked up in the current language; without it,
    // the next line shows, the key itself is displayed.
    EXPECT_EQ(text(rt::ValueObject{{"text", "pleasewait"}, {"langConvert", true}})->text(), "Please wait");
    EXPECT_EQ(text(rt::ValueObject{{"text", "pleasewait"}})->text(), "pleasewait");
    auto styled = text(rt::ValueObject{{"size", 12}, {"font", "Times New Roman"}, {"align", "left"}, {"bold", true},
                                       {"color", 0x336699}, {"selectable", true}});
    EXPECT_EQ(styled->defaultTextFormat().font, "Times New Roman");
    EXPECT_EQ(styled->defaultTextFormat().size, 12);
    EXPECT_EQ(styled->defaultTextFormat().align, rt::TextFormatAlign::Left);
    EXPECT_EQ(styled->defaultTextFormat().bold, true);
    EXPECT_EQ(styled->textColor(), 0x336699u);
    EXPECT_TRUE(styled->selectable());

    // Arabic overrides the font even when the options name another, and makes the size six larger:
    // the default 18 becomes 24, and a requested 12 becomes 18.
    setLanguage("Arabic");
    EXPECT_EQ(text(rt::Value())->defaultTextFormat().font, "Traditional Arabic");
    EXPECT_EQ(text(rt::Value())->defaultTextFormat().size, 24);
    auto arabic = text(rt::ValueObject{{"size", 12}, {"font", "Times New Roman"}});
    EXPECT_EQ(arabic->defaultTextFormat().font, "Traditional Arabic");
    EXPECT_EQ(arabic->defaultTextFormat().size, 18);
    EXPECT_EQ(arabic->defaultTextFormat().align, rt::TextFormatAlign::Center) << "alignment is not the language's";
}

}  // namespace
}  // namespace shell::test
