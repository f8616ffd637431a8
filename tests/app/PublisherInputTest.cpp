// Publisher files with any bytes in them: each reader of such input either takes them or throws
// std::runtime_error, and what it takes is what the reader can parse.
#include <gtest/gtest.h>
#include <glib.h>
#include <pugixml.hpp>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/publish/BookLayout.h"
#include "app/publish/ConfigCheck.h"
#include "app/publish/TemplatePictures.h"
#include "app/publish/TextEncoding.h"
#include "app/publish/XmlText.h"
#include "tests/app/PublishTestSupport.h"

namespace publish {
namespace {

// With pagesOffset 1 and three digits this seed names p001.jpg for page 0 and p002.jpg for page 1,
// while the exception turns page 2 into back.jpg. It starts with a UTF-8 byte order mark, so the
// mark gets mutated too.
const std::string kConfig =
    "\xEF\xBB\xBF<config><pages>3</pages><width>60</width><height>80</height><pagesOffset>1</pagesOffset>"
    "<content><attr><source>file</source><pattern>p</pattern><digits>3</digits><ext>jpg</ext></attr>"
    "<exceptions><page><no>2</no><filename>back</filename></page></exceptions></content></config>";
// The links cover the forms the inliner must tell apart: a plain href, a prefixed element and
// attribute with single quotes and spaces round the equals sign, a link that is data already, and
// an <imagery> element whose name only begins like image.
const std::string kTemplate =
    R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><image href="a.png"/><svg:image x='1' xlink:href = 'b.png'/>)"
    R"(<image href="data:image/png;base64,AAAA"/><imagery href="c.png"/></svg>)";

// Copies of `seed` with a few bytes changed, dropped or doubled, the same for every run.
class Mutations {
public:
    explicit Mutations(std::string seed) : seed_(std::move(seed)) {}
    std::string next() {
        std::string s = seed_;
        // Each copy gets one to four edits. The loop stops once the text is empty, because the
        // remainder by a size of zero below would be undefined.
        for (int edits = 1 + int(random() % 4); edits > 0 && !s.empty(); --edits) {
            const size_t at = random() % s.size();
            switch (random() % 4) {
                case 0: s[at] = char(random()); break;
                case 1: s.erase(at, 1 + random() % 8); break;
                case 2: s.insert(at, s.substr(at, 1 + random() % 16)); break;
                // The literal has nine written bytes and its closing NUL, so the index runs from 0
                // to 9 and a NUL is picked for two of the ten values.
                default: s.insert(at, 1, "<>&\"'\0\xFF\xFE/"[random() % 10]);
            }
        }
        return s;
    }

private:
    // The unsigned state wraps at 32 bits, which is well defined. The lowest eight bits are
    // dropped because in such a generator they repeat after short cycles. From the start state 7
    // the first call returns 4006077.
    uint32_t random() { return state_ = state_ * 1664525u + 1013904223u, state_ >> 8; }
    std::string seed_;
    uint32_t state_ = 7;
};

// Each mutated config goes through parsing, layout and the check for page files, and a refusal at
// any of these steps must be a std::runtime_error whose message begins with "config". Another
// exception type is not caught here and fails the test.
TEST(PublisherInput, AnyConfigBytesAreTakenAsUtf8XmlOrRefusedWithAMessage) {
    const test::Scratch scratch;
    // The six files are those the unchanged seed names, so a mutation that leaves the names alone
    // can still pass the file check.
    for (const char* size : {"N", "L"})
        for (const char* name : {"p001.jpg", "p002.jpg", "back.jpg"}) scratch.put(std::string("data/") + size + "/" + name, "x");
    Mutations mutations(kConfig);
    int taken = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string bytes = mutations.next();
        try {
            pugi::xml_document doc;
            const std::string text = ConfigCheck::parse(doc, bytes, "config.xml");
            ASSERT_TRUE(g_utf8_validate(text.data(), gssize(text.size()), nullptr)) << bytes;
            const BookLayout layout(doc.document_element());
            ConfigCheck::require(ConfigCheck::fileProblems(layout, scratch / "", "config.xml"));
            ++taken;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("config")) << e.what();
        }
    }
    // Without this count the test would also pass if each mutation were refused and the checks on
    // accepted text never ran.
    EXPECT_GT(taken, 0) << "some mutations leave a sound config";
}

TEST(PublisherInput, ElementsNestedTooDeepAreRefusedBeforeAnythingWalksThem) {
    // A million levels would overflow the stack when pugixml frees them and need terabytes indented.
    struct Case {
        int levels;
        bool taken;
    };
    // The <config> element adds one level, so the first case is kMaxDepth levels deep and the
    // second kMaxDepth + 2. The nest has no page settings at all, which shows that parse judges
    // the form and leaves the contents to later checks.
    for (const Case& c : {Case{XmlText::kMaxDepth - 1, true}, Case{XmlText::kMaxDepth + 1, false}, Case{1000000, false}}) {
        std::string nest;
        for (int i = 0; i < c.levels; ++i) nest += "<a>";
        for (int i = 0; i < c.levels; ++i) nest += "</a>";
        pugi::xml_document doc;
        try {
            ConfigCheck::parse(doc, "<config>" + nest + "</config>", "config.xml");
            EXPECT_TRUE(c.taken) << c.levels;
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.taken) << c.levels;
            EXPECT_STREQ(e.what(), "config.xml: elements nested deeper than 256 levels");
        }
    }
}

TEST(PublisherInput, AnyTextBytesBecomeXmlSafeUtf8OrAreRefused) {
    Mutations mutations("page words \xC3\xA9t\xC3\xA9 \xD8\xA7\xD9\x84\f\r\n\t end");
    for (int i = 0; i < 3000; ++i) {
        const std::string bytes = mutations.next();
        try {
            // The order matters: utf8 first turns bytes of unknown encoding into UTF-8 or throws,
            // and xmlSafe then works on that text.
            const std::string text = TextEncoding::xmlSafe(TextEncoding::utf8(bytes, "page.txt"));
            ASSERT_TRUE(g_utf8_validate(text.data(), gssize(text.size()), nullptr)) << bytes;
            pugi::xml_document doc;
            // The text is set as plain characters and pugixml escapes markup such as < and & when
            // saving, so a failed reload points at the characters that xmlSafe let through.
            doc.append_child("t").text().set(text.c_str());
            std::ostringstream out;
            doc.save(out);
            pugi::xml_document back;
            EXPECT_TRUE(back.load_string(out.str().c_str())) << "the words make XML that parses again";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("page.txt: byte ")) << e.what();
        }
    }
}

TEST(PublisherInput, AnyTemplateIsInlinedOrRefusedNamingTheLink) {
    const test::Scratch scratch;
    scratch.put("src/a.png", "not a picture");  // every link that resolves is refused for its content
    Mutations mutations(kTemplate);
    for (int i = 0; i < 3000; ++i) {
        const std::string svg = mutations.next();
        try {
            const std::string out = TemplatePictures::inlined(svg, scratch / "src", "book.xml");
            // A template that parses keeps no link to a file: each one is data or was refused.
            pugi::xml_document doc;
            // Mutations often break the markup itself. Such output has no tree in which to look
            // for links, so only the parsed ones are checked.
            if (!doc.load_string(out.c_str())) continue;
            // Matching on local-name() finds both <image> and <svg:image>, but not <imagery>.
            for (const pugi::xpath_node& image : doc.select_nodes("//*[local-name()='image']"))
                for (const pugi::xml_attribute& a : image.node().attributes()) {
                    const std::string name = a.name();
                    // The prefix is free, since a mutation may change xlink to something else and
                    // the attribute would still count as a link here.
                    if (name == "href" || name.ends_with(":href")) {
                        EXPECT_TRUE(std::string(a.value()).starts_with("data:")) << svg;
                    }
                }
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("book.xml: <image> \"")) << e.what();
        }
    }
}

}  // namespace
}  // namespace publish
