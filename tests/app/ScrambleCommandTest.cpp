/*
 * Runs the scramble and unscramble commands inside the test process and checks that a plain config
 * survives storage unchanged and that refused input leaves no stored file. A test lays a config
 * and its page files into a scratch folder, stores the config with runScramble, then reads it back
 * through runUnscramble, ConfigModule or the module loader. The page files have to be there first,
 * because a config that names missing pages is refused. Both commands run under stdout capture,
 * and each capture must be closed before the next one opens.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/publish/Command.h"
#include "app/publish/ConfigModule.h"
#include "engine/ConfigCodec.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/values/Escape.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

// The title mixes Arabic letters, an escaped ampersand, a character beyond 16 bits and a percent
// sign, which the stored form uses itself, so a round trip tests each of them. The pages resolve
// to p001.jpg, p002.jpg and, by exception, back.jpg.
const std::string kConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <pages>3</pages>\n  <width>60</width>\n"
    "  <height>80</height>\n  <pagesOffset>1</pagesOffset>\n  <rtl>true</rtl>\n"
    "  <title>\u0627\u0644\u0646\u064A\u0644 &amp; \U0001F30D 100%</title>\n"
    "  <content><attr><source>file</source><pattern>p</pattern><digits>3</digits><ext>jpg</ext></attr>"
    "<exceptions><page><no>2</no><filename>back</filename></page></exceptions></content>\n</config>\n";

// The page files kConfig names, in `folder`.
void putPages(const test::Scratch& scratch, const std::string& folder) {
    // The folder is either empty or ends with a slash, since it is joined as plain text: "book/"
    // gives "book/data/N/p001.jpg". The contents are no pictures, because scrambling only needs
    // the files to exist.
    for (const char* size : {"N", "L"})
        for (const char* name : {"p001.jpg", "p002.jpg", "back.jpg"})
            scratch.put(folder + "data/" + size + "/" + name, "a page");
}

// Returns the refusal message, or an empty text when the command succeeds. Capture is ended on
// both paths, since Google Test aborts if a second capture starts while one is open.
std::string scrambleError(const std::vector<std::string>& args) {
    try {
        testing::internal::CaptureStdout();
        runScramble(args);
        testing::internal::GetCapturedStdout();
    } catch (const std::runtime_error& e) {
        testing::internal::GetCapturedStdout();
        return e.what();
    }
    return "";
}

// Returns exactly what the command prints, so callers that compare it with the config also prove
// that no extra line or newline is written.
std::string unscrambled(const std::filesystem::path& stored) {
    testing::internal::CaptureStdout();
    const int rc = runUnscramble({stored.string()});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    return out;
}

TEST(ScrambleCommand, RoundTripsThroughAModuleFileAndAModuleFolder) {
    const test::Scratch scratch;
    const auto plain = scratch.put("config.xml", kConfig);
    putPages(scratch, "");
    putPages(scratch, "book/");
    // The output name decides the form: the .dat name becomes a single module file, and the name
    // without an extension becomes a folder holding module.xml.
    for (const char* out : {"book/config.dat", "configModule"}) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(runScramble({plain.string(), (scratch / out).string()}), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(unscrambled(scratch / out), kConfig) << out;
        // Reading through ConfigModule as well separates a storage fault from one in the
        // unscramble command.
        EXPECT_EQ(engine::ConfigCodec::decode(ConfigModule::read(scratch / out)), kConfig) << out;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "book/config.dat"));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "configModule/module.xml"));
}

TEST(ScrambleCommand, TheReaderLoadsTheStoredFormWithItsTextField) {
    const test::Scratch scratch;
    const auto plain = scratch.put("config.xml", kConfig);
    putPages(scratch, "");
    testing::internal::CaptureStdout();
    ASSERT_EQ(runScramble({plain.string(), (scratch / "config.dat").string()}), 0);
    testing::internal::GetCapturedStdout();
    const auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const rt::ModuleResult loaded =
        rt::ModuleLoader::load(rt::ModuleFile::archive(scratch / "config.dat"), rt::LoaderContext{domain});
    ASSERT_NE(loaded.root, nullptr) << loaded.error;
    const std::string stored = loaded.root->field("xml").toString();
    EXPECT_EQ(stored, engine::ConfigCodec::encode(kConfig));
    // The stored text consists of ASCII letters, digits and a few signs, none of which is a quote,
    // < or &. It can therefore stand in an XML attribute without further escaping.
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./%"),
              std::string::npos);
}

TEST(ScrambleCommand, RefusesAConfigThatIsNotWellFormed) {
    const test::Scratch scratch;
    putPages(scratch, "");
    // The three inputs fail in different ways: a tag closed by the wrong name, no bytes at all,
    // and text without an element.
    for (const char* bad : {"<config><pages>3</config>", "", "just text"}) {
        const auto plain = scratch.put("bad.xml", bad);
        EXPECT_THROW(runScramble({plain.string(), (scratch / "out.dat").string()}), std::runtime_error) << bad;
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.dat")) << bad;
    }
}

// Changes the first match only. A search text that is absent is reported, since the case would
// otherwise run on the unchanged config and test nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Writes each 16-bit unit as two bytes in the wanted order, without a mark. "<" becomes 3C 00 in
// little endian and 00 3C in big endian, and the globe in the title takes two units, hence four
// bytes.
std::string utf16(const std::string& utf8, bool bigEndian) {
    std::string out;
    for (const char16_t u : rt::toUtf16(utf8)) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// What the reader needs of a config, each problem named with the file and the element.
TEST(ScrambleCommand, RefusesWhatTheReaderCannotOpenNamingTheFileAndTheElement) {
    // Byte 189 in the first case counts from 0: 167 bytes reach the end of <title>, then come 10
    // of Arabic, 7 for " &amp; ", 4 for the globe and a space. There C3 announces a second byte
    // that "(" cannot be. With four pages, page 3 plus the offset of 1 needs p004.jpg, and a
    // firstPage of 3 is outside pages 0 to 2.
    const struct {
        const char* what;
        std::string config;
        std::vector<std::string> expected;  // parts of the message
    } cases[] = {
        {"not UTF-8", replaced(kConfig, "100%", "\xC3("), {"byte 189", "not UTF-8"}},
        {"no document element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", {"No document element"}},
        {"no page count", replaced(kConfig, "<pages>3</pages>", ""), {"<pages>", "missing"}},
        {"no pages", replaced(kConfig, "<pages>3</pages>", "<pages>0</pages>"), {"<pages>", "\"0\""}},
        {"a part page", replaced(kConfig, "<pages>3</pages>", "<pages>2.5</pages>"), {"<pages>", "whole number"}},
        {"a negative width", replaced(kConfig, "<width>60</width>", "<width>-60</width>"), {"<width>"}},
        {"no height", replaced(kConfig, "<height>80</height>", ""), {"<height>"}},
        {"a text height", replaced(kConfig, "<height>80</height>", "<height>tall</height>"), {"<height>", "tall"}},
        {"too many digits", replaced(kConfig, "<digits>3</digits>", "<digits>40</digits>"),
         {"<content/attr/digits>", "0 to 12"}},
        {"a hugely negative offset",
         replaced(kConfig, "<pagesOffset>1</pagesOffset>", "<pagesOffset>-2000000</pagesOffset>"),
         {"<pagesOffset>"}},
        {"a huge offset", replaced(kConfig, "<pagesOffset>1</pagesOffset>", "<pagesOffset>1e9</pagesOffset>"),
         {"<pagesOffset>"}},
        {"a first page past the end", replaced(kConfig, "<rtl>", "<firstPage>3</firstPage><rtl>"), {"<firstPage>"}},
        {"no content source", replaced(kConfig, "<source>file</source>", ""), {"<content/attr/source>"}},
        {"an exception of no page", replaced(kConfig, "<no>2</no>", "<no>7</no>"), {"<content/exceptions/page/no>"}},
        {"a missing page file", replaced(kConfig, "<pages>3</pages>", "<pages>4</pages>"),
         {"page 3", "data/N/p004.jpg is missing", "data/L/p004.jpg is missing"}},
        {"a name out of the book", replaced(kConfig, "<pattern>p</pattern>", "<pattern>../p</pattern>"),
         {"<content/attr>", "../p", "would leave the book folder"}},
        {"two problems at once", replaced(replaced(kConfig, "<pages>3</pages>", ""), "<width>60</width>", ""),
         {"<pages>", "\n", "<width>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps an output or config of one case from influencing the next.
        const test::Scratch scratch;
        putPages(scratch, "");
        const auto plain = scratch.put("config.xml", c.config);
        const std::string message = scrambleError({plain.string(), (scratch / "config.dat").string()});
        EXPECT_TRUE(message.starts_with(plain.string() + ": ")) << message;
        // Only parts of the message are compared, so its wording may change while the element,
        // value or file must still be named. The case with two problems also wants a line break,
        // as both are reported at once.
        for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(scratch / "config.dat"));
    }
}

TEST(ScrambleCommand, TakesUtf16AndAByteOrderMarkAsTheSameUtf8Config) {
    const std::string bom = "\xEF\xBB\xBF";
    // The XML declaration says UTF-8 in each variant, even the UTF-16 ones, so it cannot be relied
    // on to find the encoding. The last variant has no mark either, which leaves only the pattern
    // of the bytes. Each must come back as the same UTF-8 text without a mark.
    const std::pair<const char*, std::string> encodings[] = {
        {"UTF-8 with a mark", bom + kConfig},
        {"UTF-16LE with a mark", "\xFF\xFE" + utf16(kConfig, false)},
        {"UTF-16BE with a mark", "\xFE\xFF" + utf16(kConfig, true)},
        {"UTF-16LE without one", utf16(kConfig, false)},
    };
    for (const auto& [what, bytes] : encodings) {
        SCOPED_TRACE(what);
        const test::Scratch scratch;
        putPages(scratch, "");
        const auto plain = scratch.put("config.xml", bytes);
        EXPECT_EQ(scrambleError({plain.string(), (scratch / "config.dat").string()}), "");
        EXPECT_EQ(unscrambled(scratch / "config.dat"), kConfig);
    }
    const test::Scratch scratch;
    // An odd number of bytes after the mark cannot be divided into 16-bit units, so the file has
    // to be refused with a message about UTF-16.
    const auto odd = scratch.put("config.xml", "\xFF\xFE<\0c\0/");
    EXPECT_NE(scrambleError({odd.string(), (scratch / "config.dat").string()}).find("UTF-16"), std::string::npos);
}

TEST(ScrambleCommand, ReplacesAStoredConfigOnlyWithForce) {
    const test::Scratch scratch;
    putPages(scratch, "");
    const auto plain = scratch.put("config.xml", kConfig);
    const std::string out = (scratch / "config.dat").string();
    ASSERT_EQ(scrambleError({plain.string(), out}), "");
    // The refusal has to name the option that allows replacing, so the user learns the way out
    // from the message.
    EXPECT_NE(scrambleError({plain.string(), out}).find("--force"), std::string::npos);
    EXPECT_EQ(scrambleError({plain.string(), out, "--force"}), "");
    EXPECT_EQ(unscrambled(scratch / "config.dat"), kConfig);
}

TEST(ScrambleCommand, UnscrambleNeedsAModuleWithTheTextField) {
    const test::Scratch scratch;
    scratch.put("other/module.xml", R"(<module version="1"><root><field name="text" value="x"/></root></module>)");
    scratch.put("broken/module.xml", R"(<module version="1"><root><colour/></root></module>)");
    // The encoded text is pasted straight into the attribute, which works because its alphabet
    // holds no quotes or markup. The tiny <c/> also shows that unscrambling does not ask for a
    // complete book config.
    scratch.put("inline/module.xml",
                "<module version=\"1\"><root><field name=\"xml\" value=\"" + engine::ConfigCodec::encode("<c/>") +
                    "\"/></root></module>");
    // The refused modules are one whose field has another name, one with an unknown element in its
    // root, and one that does not exist.
    EXPECT_THROW(runUnscramble({(scratch / "other").string()}), std::runtime_error);
    EXPECT_THROW(runUnscramble({(scratch / "broken").string()}), std::runtime_error);
    EXPECT_THROW(runUnscramble({(scratch / "missing.dat").string()}), std::runtime_error);
    EXPECT_EQ(unscrambled(scratch / "inline"), "<c/>");
}

TEST(ScrambleCommand, RefusesWrongArgumentCounts) {
    EXPECT_THROW(runScramble({"config.xml"}), std::runtime_error);
    EXPECT_THROW(runUnscramble({}), std::runtime_error);
    // The two paths alone would be the right count, so it is the option that is refused here:
    // --height belongs to the thumbs command.
    EXPECT_THROW(runScramble({"a", "b", "--height", "3"}), std::runtime_error);
}

}  // namespace
}  // namespace publish
