/*
 * Hands manifest text straight to ModuleReader::read and checks either the ModuleDescription it
 * gives or its list of errors. No file named by a manifest is opened here, so the paths in the
 * cases need not exist. Most cases wrap a short body in one symbol and then look for the line, the
 * element path and the reason in the first error. The last tests set or rely on ModuleLimits to
 * check where nesting, errors, elements and size are cut off.
 */
#include "runtime/modules/ModuleReader.h"

#include <gtest/gtest.h>

#include "tests/runtime/modules/ModuleTestSupport.h"

namespace rt {
namespace {

// The second argument is a label for messages and not a file to open; the expected texts below
// begin with it.
ModuleReadResult readXml(const std::string& xml, const ModuleLimits& limits = {}) {
    return ModuleReader::read(xml, "m/module.xml", limits);
}

// A module of one symbol "A" holding `body`.
std::string oneSymbol(const std::string& body, const std::string& symbolAttributes = "") {
    // The line breaks matter: the cases that expect ":3:" count on them, so joining these lines
    // would make those cases fail.
    return "<module>\n<symbol name=\"A\"" + symbolAttributes + ">\n" + body + "\n</symbol>\n</module>\n";
}

TEST(ModuleReader, ReadsTheSkinFixture) {
    const std::string xml = test::readWholeFile(test::moduleFixture("skin") / "module.xml");
    ModuleReadResult read = readXml(xml);
    ASSERT_TRUE(read.ok()) << read.errorText();
    const ModuleDescription& m = read.module;
    ASSERT_EQ(3u, m.symbols.size());
    EXPECT_EQ("test.Button", m.symbols[0].behaviour);

    const SymbolDescription& spinner = m.symbols[2];
    EXPECT_EQ(4, spinner.totalFrames);
    // A label is kept together with the frame it stands on, and frames count from 1.
    EXPECT_EQ((std::vector<FrameLabel>{{"spin", 1}, {"rest", 3}}), spinner.labels);
    ASSERT_EQ(2u, spinner.actions.size());
    EXPECT_EQ(FrameAction::Kind::Stop, spinner.actions[0].kind);
    EXPECT_EQ(FrameAction::Kind::GotoAndPlay, spinner.actions[1].kind);
    EXPECT_EQ(1, spinner.actions[1].target);  // the label, resolved
    ASSERT_EQ(3u, spinner.children.size());
    // Both ends of a span belong to it: the first two children cover frames 1 to 2 and 3 to 4 and
    // never meet, while the third is there for all four.
    EXPECT_EQ(std::make_pair(1, 2), std::make_pair(spinner.children[0].firstFrame, spinner.children[0].lastFrame));
    EXPECT_EQ(std::make_pair(3, 4), std::make_pair(spinner.children[1].firstFrame, spinner.children[1].lastFrame));
    EXPECT_EQ(std::make_pair(1, 4), std::make_pair(spinner.children[2].firstFrame, spinner.children[2].lastFrame));
    EXPECT_EQ(2u, spinner.children[2].keyframes.size());

    EXPECT_EQ("skin.Panel", m.root.symbol);
    ASSERT_EQ(3u, m.root.fields.size());
    EXPECT_EQ("config.txt", m.root.fields[0].src);
    // The manifest holds text, but these fields arrive as a number and a boolean, so the
    // conversion is already done by the reader.
    EXPECT_TRUE(m.root.fields[1].value.strictEquals(Value(2)));
    EXPECT_TRUE(m.root.fields[2].value.strictEquals(Value(true)));
    // Just the files that the module refers to, without the manifest itself. The packer's list of
    // entries for the same skin is this one plus module.xml.
    EXPECT_EQ((std::vector<std::string>{"art/badge.svg", "art/icon.png", "config.txt"}), m.files());
}

TEST(ModuleReader, TextContentIsTrimmedAtTheEndsOnly) {
    ModuleReadResult read =
        readXml(oneSymbol("<text name=\"t\" multiline=\"true\">\n   First line\n   second  </text>"));
    ASSERT_TRUE(read.ok()) << read.errorText();
    EXPECT_EQ("First line\n   second", std::get<TextDescription>(read.module.symbols[0].children[0].content).text);
}

// One faulty manifest and the pieces of text that its first error must contain. Pieces are used
// instead of the full message so that a case can leave out what it is not about, such as the line.
struct BadCase {
    const char* what;
    std::string xml;
    std::vector<std::string> expected;  // parts of the one message

    // GoogleTest finds this function through the argument's type and prints the case by its label;
    // without it a failure would show the raw bytes of the struct.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }
};

class ModuleReaderErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ModuleReaderErrors, NameFileLineAndElement) {
    const BadCase& c = GetParam();
    ModuleReadResult read = readXml(c.xml);
    ASSERT_FALSE(read.ok()) << c.what;
    // Just the first error is searched, so the mistake a case is about must be the first that the
    // reader reports. Errors that follow from it do not matter.
    for (const std::string& part : c.expected)
        EXPECT_NE(std::string::npos, read.errors[0].find(part)) << c.what << ": " << read.errorText();
}

// The "child past the end" case cuts this string after its sixth character, the end of the word
// "shape", and puts an attribute in there. A change to the start of the string has to keep that
// position.
const std::string kRect = R"(<shape><rect width="1" height="1" fill="#000000"/></shape>)";

INSTANTIATE_TEST_SUITE_P(
    ModuleReader, ModuleReaderErrors,
    ::testing::Values(
        BadCase{"malformed", "<module>\n<symbol name=\"A\">\n</module>", {"m/module.xml:3: malformed XML"}},
        BadCase{"not a module", "<skin/>", {"m/module.xml:1: /skin: the top element must be <module>"}},
        BadCase{"invalid UTF-8", "<module>\n<symbol name=\"\xC3\x28\"/></module>", {"m/module.xml:2: not valid UTF-8"}},
        BadCase{"unknown element",
                oneSymbol("<shapes/>"),
                {"m/module.xml:3: /module/symbol[@name=\"A\"]/shapes[1]: unknown element <shapes>"}},
        BadCase{"unknown attribute",
                oneSymbol(R"(<shape><rect width="1" height="1" fill="#000000"/>)"
                          R"(<rect width="1" height="1" fill="#000000" colour="red"/></shape>)"),
                {":3: /module/symbol[@name=\"A\"]/shape[1]/rect[2]: unknown attribute \"colour\""}},
        BadCase{"text where none belongs",
                oneSymbol("<shape>hello<rect width=\"1\" height=\"1\" fill=\"#000000\"/></shape>"),
                {"shape[1]: unexpected text"}},
        BadCase{"parent path",
                oneSymbol(R"(<bitmap src="../secret.png"/>)"),
                {"bitmap[1]: \"src\" ../secret.png: \"..\" component"}},
        BadCase{"absolute path", oneSymbol(R"(<bitmap src="/etc/x.png"/>)"), {"\"src\" /etc/x.png: absolute path"}},
        BadCase{"backslash", oneSymbol(R"(<svg src="art\x.svg"/>)"), {"backslash"}},
        BadCase{"dot component", oneSymbol(R"(<bitmap src="art/./x.png"/>)"), {"\".\" component"}},
        BadCase{"wrong picture type", oneSymbol(R"(<bitmap src="x.gif"/>)"), {"must end in .png, .jpg, .jpeg"}},
        BadCase{"font path",
                "<module><font family=\"F\" src=\"../f.ttf\"/></module>",
                {"/module/font[1]", "\"..\" component"}},
        BadCase{"field path",
                "<module><root><field name=\"xml\" src=\"/config.txt\"/></root></module>",
                {"/module/root[1]/field[@name=\"xml\"]", "absolute path"}},
        BadCase{"self cycle", oneSymbol(R"(<instance symbol="A"/>)"), {"instance[1]: symbol cycle: A -> A"}},
        BadCase{"cycle through two",
                "<module>\n<symbol name=\"A\"><instance symbol=\"B\"/></symbol>\n"
                "<symbol name=\"B\">\n<instance name=\"back\" symbol=\"A\"/></symbol>\n</module>",
                {"m/module.xml:4: /module/symbol[@name=\"B\"]/instance[@name=\"back\"]: symbol cycle: A -> B -> A"}},
        BadCase{"not a number", oneSymbol(R"(<instance symbol="X" x="1O"/>)"), {"\"x\" must be a number, not \"1O\""}},
        BadCase{"out of range", oneSymbol(R"(<instance symbol="X" alpha="2"/>)"), {"\"alpha\" 2 is outside 0..1"}},
        BadCase{"bad colour",
                oneSymbol(R"(<shape><rect width="1" height="1" fill="red"/></shape>)"),
                {"\"fill\" must be a colour"}},
        BadCase{"bad choice", oneSymbol(R"(<text align="middle"/>)"), {"\"align\" must be one of left, center"}},
        BadCase{"draws nothing", oneSymbol(R"(<shape><rect width="1" height="1"/></shape>)"), {"draws nothing"}},
        BadCase{"missing size",
                oneSymbol(R"(<shape><rect width="1" fill="#000000"/></shape>)"),
                {"needs a \"height\" attribute"}},
        BadCase{"arc in path",
                oneSymbol(R"(<shape><path d="M0 0 A 1 1 0 0 0 2 2" fill="#000000"/></shape>)"),
                {"path[1]: \"d\": unsupported path command 'A'"}},
        BadCase{"one stop",
                oneSymbol(R"(<shape><rect width="1" height="1"><linearGradient>)"
                          R"(<stop offset="0" color="#000000"/></linearGradient></rect></shape>)"),
                {"linearGradient[1]: a gradient needs at least two stops"}},
        BadCase{"goto to a missing label",
                oneSymbol(R"(<frame number="2" action="gotoAndPlay" target="loop"/>)"),
                {"frame[1]: no frame is labelled \"loop\""}},
        BadCase{"frame past the end",
                oneSymbol(R"(<frame number="3" label="x"/>)", " frames=\"2\""),
                {"frame[1]: frame 3 is past the symbol's last frame (2)"}},
        BadCase{"child past the end",
                oneSymbol(kRect.substr(0, 6) + " to=\"5\"" + kRect.substr(6), " frames=\"2\""),
                {"shape[1]: frame 5 is past"}},
        BadCase{"key outside the span",
                oneSymbol(R"(<instance symbol="X" from="2" to="3"><key frame="5" x="1"/></instance>)"),
                {"key[1]: key frame 5 is outside the child's frames"}},
        BadCase{"two actions",
                oneSymbol(R"(<frame number="2" action="stop"/><frame number="2" action="play"/>)"),
                {"frame[2]: frame 2 has an action already"}},
        BadCase{"label twice",
                oneSymbol(R"(<frame number="1" label="a"/><frame number="2" label="a"/>)"),
                {"label \"a\" is used twice"}},
        BadCase{"symbol twice",
                "<module><symbol name=\"A\"/><symbol name=\"A\"/></module>",
                {"/module/symbol[@name=\"A\"]: symbol \"A\" is defined twice"}},
        BadCase{"nameless symbol", "<module><symbol/></module>", {"/module/symbol[1]: needs a non-empty \"name\""}},
        BadCase{"two roots", "<module><root/><root/></module>", {"/module/root[2]: a module has one <root>"}},
        BadCase{"code with a class",
                "<module><symbol name=\"A\" class=\"Btn\"/><root symbol=\"A\" code=\"E\"/></module>",
                {"/module/root[1]: root symbol \"A\" binds a class"}},
        BadCase{"number field from text",
                "<module><root><field name=\"n\" type=\"number\">4</field></root></module>",
                {"field[@name=\"n\"]: a number or boolean field takes \"value\""}},
        BadCase{"field without value", "<module><root><field name=\"n\"/></root></module>", {"needs a value"}},
        BadCase{"later version", "<module version=\"2\"/>", {"/module: version 2 is not understood"}}));

TEST(ModuleReader, SymbolsNestedTooDeeplyAreRefused) {
    std::string xml = "<module>";
    // Builds a chain in which S0 holds S1 and so on up to S4, which holds the plain S5 added after
    // the loop. That is six symbols deep, so a limit of 6 accepts it and 5 does not. The symbols
    // are named before they are defined, so the reader must allow references forward.
    for (int i = 0; i < 5; ++i)
        xml += "<symbol name=\"S" + std::to_string(i) + "\"><instance symbol=\"S" + std::to_string(i + 1) +
               "\"/></symbol>";
    xml += "<symbol name=\"S5\"/></module>";
    ModuleLimits limits;
    limits.maxNesting = 6;
    EXPECT_TRUE(readXml(xml, limits).ok());
    limits.maxNesting = 5;
    ModuleReadResult read = readXml(xml, limits);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(std::string::npos, read.errors[0].find("symbols nest deeper than 5")) << read.errorText();
}

TEST(ModuleReader, ReportsEveryErrorUpToTheLimit) {
    std::string body;
    for (int i = 0; i < 10; ++i) body += "<bogus/>";
    ModuleLimits limits;
    // Ten elements are wrong and the limit is 4, so four errors are kept and one closing note is
    // added: five entries in all.
    limits.maxErrors = 4;
    ModuleReadResult read = readXml(oneSymbol(body), limits);
    ASSERT_EQ(5u, read.errors.size());
    // The list counts from 0 and the element path from 1, so errors[3] is about the fourth
    // element.
    EXPECT_NE(std::string::npos, read.errors[3].find("bogus[4]"));
    EXPECT_EQ("m/module.xml: too many errors", read.errors[4]);
}

// Each error names its own line, however many lines and errors come before it; past the cap the
// reader says no more (the cost of many errors is in bench/ModuleReaderBench.cpp).
TEST(ModuleReader, ErrorsNameTheirLinesAndStopAtTheCap) {
    std::string body;
    for (int i = 0; i < 2000; ++i) body += "\n<bogus/>";
    ModuleReadResult read = readXml(oneSymbol(body));
    // The limits are the defaults here: 50 errors are kept and the closing note is the 51st, while
    // the other 1950 bad elements add nothing.
    ASSERT_EQ(51u, read.errors.size());
    // oneSymbol() puts the body on the third line, after <module> and <symbol>.
    for (int i : {0, 1, 25, 49})
        EXPECT_NE(std::string::npos, read.errors[size_t(i)].find("m/module.xml:" + std::to_string(i + 4) + ": "))
            << read.errors[size_t(i)];
    EXPECT_EQ("m/module.xml: too many errors", read.errors[50]);
}

TEST(ModuleReader, RefusesTooManyElementsAndTooLargeManifests) {
    std::string body;
    // With the module and the symbol around them, these make 22 elements, well over the 10
    // allowed. MovieClip is not defined in the manifest, which the reader does not mind.
    for (int i = 0; i < 20; ++i) body += "<instance symbol=\"MovieClip\"/>";
    ModuleLimits limits;
    limits.maxElements = 10;
    ModuleReadResult read = readXml(oneSymbol(body), limits);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(std::string::npos, read.errors[0].find("more than 10 elements"));

    limits.maxManifestBytes = 16;
    read = readXml(oneSymbol(""), limits);
    // The text is otherwise a valid module, and there is exactly one error, about its size. The
    // element limit of 10 is still set but plays no part, since two elements are well within it.
    ASSERT_EQ(1u, read.errors.size());
    EXPECT_EQ("m/module.xml: larger than 16 bytes", read.errors[0]);
}

}  // namespace
}  // namespace rt
