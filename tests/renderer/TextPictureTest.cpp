/*
 * Checks how text becomes a picture and how XML becomes plain text. The picture tests build a text
 * field, have it drawn, and judge the pixels by where the ink falls instead of comparing against
 * stored images, so they do not depend on exact glyph shapes. The plain text tests parse small
 * documents with pugixml and compare the resulting string, up to a nesting depth that a recursive
 * walk could not survive.
 */
#include "renderer/text/TextPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/BookRenderer.h"
#include "renderer/text/PlainText.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/text/TextField.h"

namespace renderer::test {
namespace {

// Position 12, 34 and size 400 by 50 are repeated as plain numbers in the placement test, so a
// change here has to be made there too.
std::shared_ptr<rt::TextField> field(const std::string& text, const char* font) {
    auto f = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.font = font;
    format.size = 28;
    format.color = 0x000000;
    f->setDefaultTextFormat(format);
    f->setWidth(400);
    f->setHeight(50);
    f->setText(text);
    f->setX(12);
    f->setY(34);
    return f;
}

// The widths of the inked runs left and right of the widest gap between inked columns: the space
// between the two words.
std::pair<int, int> wordWidths(const rt::BitmapData& pixels) {
    std::vector<bool> inked(size_t(pixels.width()), false);
    // A column counts as inked once one of its pixels is more than half opaque; the inner loop
    // stops there, and faint antialiased edges do not close the gap between words.
    for (int x = 0; x < pixels.width(); ++x)
        for (int y = 0; y < pixels.height() && !inked[size_t(x)]; ++y)
            inked[size_t(x)] = (pixels.getPixel32(x, y) >> 24) > 128;
    int first = -1, last = -1, gapStart = 0, gapEnd = 0;
    for (int x = 0; x < pixels.width(); ++x) {
        if (!inked[size_t(x)]) continue;
        if (first < 0) first = x;
        // Strictly greater keeps the first of equally wide gaps. With ink in columns 2 to 10 and
        // 20 to 22, the gap ends up as 10 to 20 and the result is 8 and 2.
        if (last >= 0 && x - last > gapEnd - gapStart) {
            gapStart = last;
            gapEnd = x;
        }
        last = x;
    }
    // Unusable pictures fail the caller's checks: without ink the right value is -1, and one
    // unbroken run gives 0 on the left.
    return {gapStart - first, last - gapEnd};
}

// The first word is long and the second short: where the ink is heavier tells where the first
// glyphs landed.
TEST(TextPictureTest, TheFirstWordLandsOnTheSideItsDirectionStartsFrom) {
    // The flag asks for a direction, while the last field states the side expected from the
    // letters and the flag together.
    struct Case {
        const char* name;
        std::string text;
        const char* font;
        bool rtl;
        bool firstOnTheRight;
    } cases[] = {
        {"English, left to right", "mmmmmmmm i", "Arial", false, false},
        {"Arabic, right to left", "\u0645\u0645\u0645\u0645\u0645\u0645\u0645\u0645 \u0627", "Traditional Arabic", true, true},
        {"Arabic takes its direction from its letters", "\u0645\u0645\u0645\u0645\u0645\u0645\u0645\u0645 \u0627",
         "Traditional Arabic", false, true},
        {"English words keep their order in a right-to-left line", "mmmmmmmm i", "Arial", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = TextPicture::of(*field(c.text, c.font), c.rtl);
        ASSERT_TRUE(picture && picture->bitmapData());
        const auto [left, right] = wordWidths(*picture->bitmapData());
        ASSERT_GT(left, 0) << "two words were drawn";
        ASSERT_GT(right, 0);
        // The long word has eight wide letters against a single thin one, so a factor of two
        // leaves room for font differences.
        if (c.firstOnTheRight)
            EXPECT_GT(right, 2 * left);
        else
            EXPECT_GT(left, 2 * right);
    }
}

TEST(TextPictureTest, ThePictureTakesTheFieldsPlaceAndSize) {
    auto f = field("Along the coast", "Arial");
    BookRenderer renderer;
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(renderer.getTLFImage(f, false));
    ASSERT_TRUE(picture);
    EXPECT_EQ(12, picture->x());
    EXPECT_EQ(34, picture->y());
    EXPECT_NEAR(400, picture->width(), 1);
    EXPECT_NEAR(50, picture->height(), 1);
    // The bitmap has 800 columns but shows 400 wide, so the picture must be scaled by one half.
    EXPECT_EQ(2 * 400, picture->bitmapData()->width()) << "drawn at twice the resolution";
    // The picture's height is that of the field, so the height of the text itself travels as a
    // dynamic property.
    EXPECT_NEAR(f->textHeight(), picture->field("textHeight").toNumber(), 1e-9);
    auto live = std::dynamic_pointer_cast<rt::TextField>(renderer.getTLFText(f, true));
    ASSERT_TRUE(live);
    EXPECT_EQ("Along the coast", live->text());
    EXPECT_TRUE(live->rtl());
    EXPECT_EQ(nullptr, renderer.getTLFImage(nullptr, false));
}

TEST(PlainTextTest, ParagraphsBecomeLinesAndMarkupGoes) {
    pugi::xml_document doc;
    // Line breaks stand between paragraphs only, with none at the end. The indentation around them
    // is whitespace-only text, which pugixml drops by default.
    doc.load_string("<source>\n  <p>Tides rise</p><p>and <b>fall</b> twice</p>\n</source>");
    EXPECT_EQ("Tides rise\nand fall twice", PlainText::of(doc.child("source")));
    doc.load_string("<source>plain words</source>");
    EXPECT_EQ("plain words", PlainText::of(doc.child("source")));
    EXPECT_EQ("", PlainText::of(pugi::xml_node()));
}

TEST(PlainTextTest, ASourceNestedAMillionLevelsDeepIsReadWithoutOverflowingTheStack) {
    // Roughly seven megabytes of XML. One stack frame per level would exhaust the stack, so the
    // walk has to be iterative.
    constexpr int kLevels = 1000000;
    std::string xml = "<source>";
    for (int i = 0; i < kLevels; ++i) xml += "<b>";
    xml += "deep";
    for (int i = 0; i < kLevels; ++i) xml += "</b>";
    xml += "</source>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    EXPECT_EQ("deep", PlainText::of(doc.child("source")));
}

}  // namespace
}  // namespace renderer::test
