/*
 * Checks how a config element is turned into page sizes and file names. Each test builds config
 * XML as a string, parses it into a document it keeps alive and constructs a BookLayout from the
 * root element, then asks for names or expects the constructor to throw.
 */
#include "app/publish/BookLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace publish {
namespace {

// The returned node is a handle into doc, so the caller must keep doc alive while it uses the
// node. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
pugi::xml_node parse(pugi::xml_document& doc, const std::string& xml) {
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return doc.document_element();
}

// attr goes inside the content's attr element and rest directly under the root. The exceptions are
// fixed: page 4 has one name, page 6 has two, and page 7 has a name followed by an entry without
// one.
std::string config(const std::string& attr, const std::string& rest = "") {
    return "<config><pages>20</pages><width>600</width><height>800</height>" + rest + "<content><attr>"
           "<source>file</source>" + attr +
           "</attr><exceptions><page><no>4</no><filename>cover</filename></page>"
           "<page><no>6</no><filename>first</filename></page><page><no>6</no><filename>last</filename></page>"
           "<page><no>7</no><filename>named</filename></page><page><no>7</no><hard>true</hard></page>"
           "</exceptions></content></config>";
}

struct NameCase {
    std::string config;
    int page;
    std::string name;
};

// A name is the pattern followed by page plus offset, padded with zeros to the digit count. Page 9
// with offset 1 and three digits gives p010; page 99 with two digits gives p100, as a longer
// number is not cut. Blanks around numbers are ignored, empty digits mean no padding, and a
// missing pattern adds nothing.
TEST(BookLayout, NamesPageFilesFromPatternDigitsOffsetAndExceptions) {
    const std::string pjpg = "<pattern>p</pattern><ext>jpg</ext>";
    const std::string offset1 = "<pagesOffset>1</pagesOffset>";
    const NameCase cases[] = {
        {config(pjpg + "<digits>3</digits>", offset1), 9, "p010"},
        {config(pjpg + "<digits>3</digits>", offset1), 0, "p001"},
        {config(pjpg + "<digits></digits>", offset1), 9, "p10"},
        {config(pjpg + "<digits>3</digits>"), 9, "p009"},  // no offset: the page number itself
        {config(pjpg + "<digits>2</digits>", offset1), 99, "p100"},
        {config(pjpg + "<digits> 3 </digits>", "<pagesOffset> 1 </pagesOffset>"), 9, "p010"},
        {config("<ext>png</ext><digits>4</digits>"), 12, "0012"},
        {config(pjpg + "<digits>3</digits>", offset1), 4, "cover"},  // an exception names the whole file
        {config(pjpg + "<digits>3</digits>", offset1), 6, "last"},   // the last exception counts
        {config(pjpg + "<digits>3</digits>", offset1), 7, "p008"},   // ... even one without a name
    };
    for (const NameCase& c : cases) {
        pugi::xml_document doc;
        const BookLayout layout(parse(doc, c.config));
        EXPECT_EQ(layout.fileName(c.page), c.name) << c.config;
    }
}

TEST(BookLayout, ReadsSizeCountAndExtension) {
    pugi::xml_document doc;
    const BookLayout layout(parse(doc, config("<ext>jpg</ext>")));
    EXPECT_EQ(layout.pages(), 20);
    EXPECT_EQ(layout.width(), 600);
    EXPECT_EQ(layout.height(), 800);
    EXPECT_EQ(layout.ext(), "jpg");
}

// The large page type moves the large file to data/V while its name stays that of the normal file.
// A name taken from an exception gets the same folder and ending.
TEST(BookLayout, NamesTheFilesTheReaderLoadsForEachPage) {
    pugi::xml_document doc;
    const BookLayout layout(parse(doc, config("<pattern>p</pattern><digits>3</digits>",
                                             "<pagesOffset>1</pagesOffset><lPageType>vector</lPageType>") ));
    const BookLayout::Files files = layout.files(9);
    EXPECT_EQ(files.normal, "data/N/p010.mod");  // no extension: module files
    EXPECT_EQ(files.large, "data/V/p010.mod");
    EXPECT_EQ(layout.files(4).normal, "data/N/cover.mod");
    // Thumbnails count from 1 whatever the offset, and need no layout object.
    EXPECT_EQ(BookLayout::thumbnailFile(0), "data/thumbs/1.png");
}

// In order: no pages, no height, no content, a fractional page count and digits that are not a
// number.
TEST(BookLayout, RefusesConfigsItCannotLayOut) {
    const std::string bad[] = {
        "<config><pages>0</pages><width>6</width><height>8</height><content><attr><ext>png</ext></attr></content></config>",
        "<config><pages>2</pages><width>6</width><content><attr><ext>png</ext></attr></content></config>",
        "<config><pages>2</pages><width>6</width><height>8</height></config>",  // no content source
        "<config><pages>2.5</pages><width>6</width><height>8</height><content><attr><ext>png</ext></attr></content></config>",
        "<config><pages>2</pages><width>6</width><height>8</height><content><attr><ext>png</ext><digits>x</digits>"
        "</attr></content></config>",
    };
    for (const std::string& xml : bad) {
        pugi::xml_document doc;
        // Every string is well-formed XML, or parse would report it, so the exception has to come
        // from the layout.
        EXPECT_THROW(BookLayout{parse(doc, xml)}, std::runtime_error) << xml;
    }
}

}  // namespace
}  // namespace publish
