/*
 * Tests how TextField lays out, measures, formats and draws text, with English and Arabic samples.
 * A test sets up a field, often through makeField, then reads the outcome as line metrics,
 * character boundaries, box size or rendered pixels. Positions are measured from the field's top
 * left corner and include a gutter of 2 on each side, so a box 300 wide leaves 296 for text and
 * its lines end at 298 at most when they fit. Two tests go below that interface to the Pango
 * layout, one to compare glyphs and one to see whether a layout was rebuilt.
 */
#include "runtime/text/TextField.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "runtime/values/Errors.h"
#include "tests/runtime/text/TextTestFonts.h"

namespace rt {
namespace {

using test::fontFormat;

// Tolerance for positions that follow from plain sums, such as gutter plus margin. Several
// comparisons of shaped text use 1e-3 instead, which is about one Pango unit (1/1024).
constexpr double kEps = 1e-6;
const char* const kArabic = "مرحبا بالعالم";  // 13 UTF-16 units, 2 bytes each but the space

// The format goes in before the text because setText gives new text the default format of that
// moment. The height is not set, so the box keeps the field's initial height of 100, and word wrap
// and multiline are left for the test to switch on.
std::shared_ptr<TextField> makeField(const std::string& text, const TextFormat& format = {}, double width = 300) {
    auto f = std::make_shared<TextField>();
    f->setWidth(width);
    f->setDefaultTextFormat(format);
    f->setText(text);
    return f;
}

// Only the alignment varies here; fontFormat also fills in bold and italic as false, so those
// members are set rather than absent.
TextFormat aligned(TextFormatAlign a, const std::string& family = "Arial") {
    TextFormat f = fontFormat(family);
    f.align = a;
    return f;
}

// The x of the metrics already contains the gutter and any margin, so the sum is in field
// coordinates: a right-aligned line in a box 200 wide gives 198.
double lineRight(const TextField& f, int line) {
    TextLineMetrics m = f.getLineMetrics(line);
    return m.x + m.width;
}

// The field drawn at the origin of a transparent w x h surface, as 0xAARRGGBB pixels.
std::vector<uint32_t> render(const TextField& field, int w, int h) {
    // A new image surface starts out zeroed, so a pixel the field does not touch reads as 0.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    field.renderContent(cr);
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixel memory is read directly, since drawing may still be
    // pending.
    cairo_surface_flush(s);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Rows are copied one at a time because cairo sets the stride, which may exceed 4 * w bytes.
    // ARGB32 keeps a pixel as one native-endian 32-bit word, so the bytes fit uint32_t as they
    // are. The memory belongs to the surface, so the copy has to come before the destroy.
    for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<size_t>(y * w)], data + y * stride, 4u * w);
    cairo_surface_destroy(s);
    return pixels;
}

// The glyph that shapes the character at byte `index` of a one-line layout.
PangoGlyph glyphAt(PangoLayout* layout, int index) {
    PangoGlyphItem* run = test::glyphItemAt(layout, 0, index);
    if (!run) return PANGO_GLYPH_EMPTY;
    // log_clusters holds byte offsets from the start of the item, so the item's own offset is
    // added to compare with a layout index. In a right-to-left run the glyphs are stored in visual
    // order, which is why the match is searched for. An index that starts no cluster, such as the
    // second byte of an Arabic letter, ends in PANGO_GLYPH_EMPTY.
    for (int g = 0; g < run->glyphs->num_glyphs; ++g)
        if (run->item->offset + run->glyphs->log_clusters[g] == index) return run->glyphs->glyphs[g].glyph;
    return PANGO_GLYPH_EMPTY;
}

// ---------------------------------------------------------------- right to left

TEST(TextFieldTest, ArabicRunsFromTheRight) {
    auto f = makeField(kArabic, fontFormat("Traditional Arabic"));
    ASSERT_EQ(f->length(), 13);
    ASSERT_EQ(f->numLines(), 1);
    auto first = f->getCharBoundaries(0);
    auto last = f->getCharBoundaries(12);
    ASSERT_TRUE(first && last);
    // Indices follow reading order, so in a right-to-left line the character at index 0 has the
    // largest x and the one at index 12 the smallest.
    for (int i = 1; i < f->length(); ++i) EXPECT_GT(first->x, f->getCharBoundaries(i)->x) << i;
    EXPECT_NEAR(first->right(), lineRight(*f, 0), 1e-3);
    EXPECT_NEAR(last->x, f->getLineMetrics(0).x, 1e-3);
    // Left alignment is physical: the Arabic line still sits at the left gutter.
    EXPECT_NEAR(f->getLineMetrics(0).x, 2, kEps);
}

// An Arabic letter changes shape with its neighbours. The same beh is looked up alone, inside a
// word and at the start of a word, and the joined forms must differ from the isolated glyph. The
// indices are bytes: three two-byte letters precede the first beh (6), and five letters plus a
// one-byte space precede the second (11).
TEST(TextFieldTest, ArabicLettersAreShapedInContext) {
    auto word = makeField(kArabic, fontFormat("Traditional Arabic"));
    auto alone = makeField("ب", fontFormat("Traditional Arabic"));
    PangoGlyph isolated = glyphAt(alone->layoutOfLine(0), 0);
    PangoGlyph medial = glyphAt(word->layoutOfLine(0), 6);    // the beh of "مرحبا"
    PangoGlyph initial = glyphAt(word->layoutOfLine(0), 11);  // the beh that starts "بالعالم"
    ASSERT_NE(isolated, PANGO_GLYPH_EMPTY);
    ASSERT_NE(initial, PANGO_GLYPH_EMPTY);
    EXPECT_NE(initial, isolated);
    EXPECT_NE(medial, isolated);
}

// Left and Right name sides of the box whatever the script, while Start and End depend on the
// paragraph direction. That direction comes from the text itself unless the rtl flag forces it, so
// Start puts the Arabic line on the right without the flag, and "Hello" on the right with it. The
// justified "Hello" is the last line of its paragraph, so it is not stretched and sits at the
// start side.
TEST(TextFieldTest, AlignmentIsPhysicalAndStartFollowsTheParagraph) {
    struct Case {
        const char* text;
        TextFormatAlign align;
        bool rtl;
        double anchor;  // 0: left gutter, 0.5: centre, 1: right gutter
    };
    const Case cases[] = {
        {"Hello", TextFormatAlign::Left, false, 0},     {"Hello", TextFormatAlign::Right, false, 1},
        {"Hello", TextFormatAlign::Center, false, 0.5}, {"Hello", TextFormatAlign::Start, false, 0},
        {"Hello", TextFormatAlign::End, false, 1},      {kArabic, TextFormatAlign::Left, false, 0},
        {kArabic, TextFormatAlign::Right, false, 1},    {kArabic, TextFormatAlign::Start, false, 1},
        {kArabic, TextFormatAlign::End, false, 0},      {"Hello", TextFormatAlign::Start, true, 1},
        {"Hello", TextFormatAlign::Left, true, 0},      {"Hello", TextFormatAlign::Justify, true, 1},
    };
    for (const Case& c : cases) {
        auto f = std::make_shared<TextField>();
        f->setWidth(300);
        f->setRtl(c.rtl);
        f->setDefaultTextFormat(aligned(c.align, "Traditional Arabic"));
        f->setText(c.text);
        TextLineMetrics m = f->getLineMetrics(0);
        double expected = 2 + c.anchor * (296 - m.width);
        EXPECT_NEAR(m.x, expected, 1e-3) << c.text << " align " << static_cast<int>(c.align) << " rtl " << c.rtl;
    }
}

TEST(TextFieldTest, RtlFlagSetsEveryParagraphRightToLeft) {
    const std::string mixed = "abc مرحبا";  // starts with a Latin (left-to-right) letter
    auto automatic = makeField(mixed, fontFormat("Traditional Arabic"));
    auto forced = std::make_shared<TextField>();
    forced->setRtl(true);
    forced->setWidth(300);
    forced->setDefaultTextFormat(fontFormat("Traditional Arabic"));
    forced->setText(mixed);
    // Dereferences the boundaries unchecked, so it suits only indices that have a box. Index 4 is
    // the first Arabic letter, after "abc" and the space.
    auto x = [](const TextField& f, int i) { return f.getCharBoundaries(i)->x; };
    // Left to right (the first strong letter is Latin): "abc", then the Arabic word to its right.
    EXPECT_LT(x(*automatic, 0), x(*automatic, 2));
    EXPECT_LT(x(*automatic, 2), x(*automatic, 4));
    EXPECT_NEAR(x(*automatic, 0), automatic->getLineMetrics(0).x, 1e-3);
    // Right to left: "abc" comes first, at the right end, and the Arabic word follows to its left.
    EXPECT_LT(x(*forced, 4), x(*forced, 0));
    // The Latin word keeps its inner order from left to right although the paragraph runs the
    // other way, so "c" and not "a" touches the right end of the line.
    EXPECT_LT(x(*forced, 0), x(*forced, 2));
    EXPECT_NEAR(forced->getCharBoundaries(2)->right(), lineRight(*forced, 0), 1e-3);
}

// ---------------------------------------------------------------- box and autoSize

TEST(TextFieldTest, AutoSizeKeepsItsAnchorWhenTheTextGrows) {
    struct Case {
        TextFieldAutoSize mode;
        double anchor;  // fraction of the box width that stays in place
        double rotation;
    };
    const Case cases[] = {
        {TextFieldAutoSize::Left, 0, 0},     {TextFieldAutoSize::Center, 0.5, 0}, {TextFieldAutoSize::Right, 1, 0},
        {TextFieldAutoSize::Center, 0.5, 90}, {TextFieldAutoSize::Right, 1, 30},
    };
    for (const Case& c : cases) {
        auto f = std::make_shared<TextField>();
        f->setX(100);
        f->setY(50);
        f->setRotation(c.rotation);
        f->setAutoSize(c.mode);
        f->setText("Hi");
        double narrow = f->boxWidth();
        Point anchor = f->matrix().transformPoint({c.anchor * narrow, 0});

        f->setText("Hello there, wide world");
        // Without real growth the anchor would stay in place by itself and the checks below would
        // prove nothing.
        ASSERT_GT(f->boxWidth(), narrow);
        EXPECT_NEAR(f->boxWidth(), f->textWidth() + 4, kEps);
        EXPECT_NEAR(f->boxHeight(), f->textHeight() + 4, kEps);
        Point moved = f->matrix().transformPoint({c.anchor * f->boxWidth(), 0});
        EXPECT_NEAR(moved.x, anchor.x, 1e-9) << static_cast<int>(c.mode) << " at " << c.rotation;
        EXPECT_NEAR(moved.y, anchor.y, 1e-9) << static_cast<int>(c.mode) << " at " << c.rotation;
    }
}

// With autoSize off, neither the size nor the position reacts to the text. textWidth still reports
// the full unwrapped line, so it can exceed the box.
TEST(TextFieldTest, WithoutAutoSizeTheBoxStays) {
    auto f = makeField("Hi", {}, 100);
    f->setX(10);
    f->setText("Hello there, a much wider text than the box");
    EXPECT_EQ(f->boxWidth(), 100);
    EXPECT_EQ(f->boxHeight(), 100);
    EXPECT_EQ(f->x(), 10);
    EXPECT_GT(f->textWidth(), 100);
}

// Word wrap fixes the width, so autoSize has only the height left to adjust. Right mode then has
// no change of width to compensate and x stays at 40. Wrapped lines must end by the right gutter,
// at 120 - 2 = 118.
TEST(TextFieldTest, WordWrapWithAutoSizeChangesOnlyTheHeight) {
    auto f = std::make_shared<TextField>();
    f->setX(40);
    f->setWidth(120);
    f->setWordWrap(true);
    f->setAutoSize(TextFieldAutoSize::Right);
    f->setText("one");
    double oneLine = f->boxHeight();
    f->setText("one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(f->boxWidth(), 120);
    EXPECT_EQ(f->x(), 40);
    EXPECT_GT(f->numLines(), 2);
    EXPECT_GT(f->boxHeight(), oneLine);
    EXPECT_NEAR(f->boxHeight(), f->textHeight() + 4, kEps);
    for (int i = 0; i < f->numLines(); ++i) EXPECT_LE(lineRight(*f, i), 118 + 1e-3) << i;
}

// Auto-sizing adds the gutter on both sides, hence text size + 4 for the box, while the text
// itself begins at (2, 2).
TEST(TextFieldTest, TextStartsTwoPixelsInsideTheBox) {
    auto f = makeField("Hello", fontFormat("Arial"));
    f->setAutoSize(TextFieldAutoSize::Left);
    auto h = f->getCharBoundaries(0);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->x, 2, kEps);
    EXPECT_NEAR(h->y, 2, kEps);
    EXPECT_NEAR(f->boxWidth(), f->textWidth() + 4, kEps);
    EXPECT_NEAR(lineRight(*f, 0), f->boxWidth() - 2, kEps);
    EXPECT_NEAR(f->boxHeight(), f->textHeight() + 4, kEps);
}

// An empty field still has one line with a height, but that line does not count towards
// textHeight. The box is therefore 0 + 4 in both directions, and index 0 has no boundaries because
// there is no character.
TEST(TextFieldTest, AnEmptyAutoSizedFieldIsJustTheGutter) {
    auto f = std::make_shared<TextField>();
    f->setAutoSize(TextFieldAutoSize::Left);
    EXPECT_EQ(f->textWidth(), 0);
    EXPECT_EQ(f->textHeight(), 0);
    EXPECT_EQ(f->numLines(), 1);
    EXPECT_GT(f->getLineMetrics(0).height, 0);  // the empty line still has the default format's height
    EXPECT_EQ(f->boxWidth(), 4);
    EXPECT_EQ(f->boxHeight(), 4);
    EXPECT_FALSE(f->getCharBoundaries(0));
}

// The size is set once through the base class and once by property name, and both ways must reach
// the box and leave the scale at 1. Hit testing uses the box rather than the glyphs: (249, 29)
// hits although "Hello" ends far to the left of it.
TEST(TextFieldTest, WidthResizesTheBoxInsteadOfScaling) {
    auto f = makeField("Hello");
    DisplayObject& base = *f;
    base.setWidth(250);
    EXPECT_EQ(f->boxWidth(), 250);
    EXPECT_EQ(f->scaleX(), 1);
    EXPECT_EQ(f->width(), 250);
    EXPECT_TRUE(f->setNumberProperty("height", 30));
    EXPECT_EQ(f->boxHeight(), 30);
    EXPECT_EQ(f->scaleY(), 1);
    EXPECT_EQ(f->getBounds(nullptr), Rectangle(0, 0, 250, 30));
    EXPECT_TRUE(f->hitTestContent({249, 29}));
    EXPECT_FALSE(f->hitTestContent({251, 10}));
}

// ---------------------------------------------------------------- measurements

TEST(TextFieldTest, TextWidthGrowsWithTheText) {
    auto f = makeField("");
    // Starting from 0 also demands that the first text, "a", has a positive width.
    double previous = 0;
    for (const char* t : {"a", "ab", "abc", "abc def", "abc def ghi"}) {
        f->setText(t);
        EXPECT_GT(f->textWidth(), previous) << t;
        previous = f->textWidth();
    }
}

// "\r\n" is one break, while a lone "\r" or "\n" is a break too, and a break at the end opens an
// empty last line. getLineText leaves out the break that ends a line, but a single-line field
// returns it as part of its one line.
TEST(TextFieldTest, LineBreaksCountOnlyInMultilineFields) {
    struct Case {
        const char* text;
        bool multiline;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo", false, {"one\ntwo"}},
        {"one\ntwo", true, {"one", "two"}},
        {"one\r\ntwo", true, {"one", "two"}},
        {"one\rtwo\n", true, {"one", "two", ""}},
        {"one\n\ntwo", true, {"one", "", "two"}},
    };
    for (const Case& c : cases) {
        auto f = makeField(c.text);
        f->setMultiline(c.multiline);
        std::vector<std::string> lines;
        for (int i = 0; i < f->numLines(); ++i) lines.push_back(f->getLineText(i));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    // A single-line field shows the break as a space.
    EXPECT_DOUBLE_EQ(makeField("one\ntwo")->textWidth(), makeField("one two")->textWidth());
    auto multi = makeField("one\r\ntwo");
    multi->setMultiline(true);
    // Offsets count both units of "\r\n": "one" takes 0 to 2, the break 3 and 4, so "two" starts
    // at 5.
    EXPECT_EQ(multi->getLineOffset(1), 5);
    EXPECT_FALSE(multi->getCharBoundaries(3));  // the break itself
    EXPECT_GT(multi->getCharBoundaries(5)->y, multi->getCharBoundaries(0)->y);
}

// A line's height includes its leading, but textHeight leaves out the leading after the last line.
// With three lines that makes 10 more than the tight field, not 15. Both fields must wrap alike
// for this comparison, which the equal line counts check.
TEST(TextFieldTest, LineMetricsAddLeadingBetweenLines) {
    TextFormat spaced;
    spaced.leading = 5;
    auto tight = makeField("one two three four five six seven", {}, 60);
    auto loose = makeField("one two three four five six seven", spaced, 60);
    for (auto* f : {tight.get(), loose.get()}) f->setWordWrap(true);
    int n = tight->numLines();
    ASSERT_GE(n, 3);
    ASSERT_EQ(loose->numLines(), n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        TextLineMetrics m = loose->getLineMetrics(i);
        EXPECT_EQ(m.leading, 5);
        EXPECT_NEAR(m.height, m.ascent + m.descent + 5, kEps);
        EXPECT_GT(m.ascent, 0);
        EXPECT_GT(m.descent, 0);
        sum += m.height;
    }
    EXPECT_NEAR(loose->textHeight(), sum - 5, kEps);
    EXPECT_NEAR(loose->textHeight() - tight->textHeight(), 5.0 * (n - 1), kEps);
    // The distance from one line's top to the next is the first line's height, leading included.
    EXPECT_NEAR(loose->getCharBoundaries(loose->getLineOffset(1))->y - loose->getCharBoundaries(0)->y,
                loose->getLineMetrics(0).height, kEps);
    EXPECT_THROW(loose->getLineMetrics(n), RangeError);
    EXPECT_THROW(loose->getLineText(-1), RangeError);
}

// The first line starts at 2 + leftMargin + indent and a wrapped line at 2 + leftMargin. A
// negative indent gives a hanging paragraph: with margin 10 and indent -10 the lines start at 2
// and 12.
TEST(TextFieldTest, MarginsAndIndentMoveLines) {
    struct Case {
        double leftMargin, indent;
        double firstX, otherX;
    };
    const Case cases[] = {{0, 0, 2, 2}, {10, 0, 12, 12}, {0, 20, 22, 2}, {10, -10, 2, 12}};
    for (const Case& c : cases) {
        TextFormat f = fontFormat("Arial");
        f.leftMargin = c.leftMargin;
        f.indent = c.indent;
        auto field = makeField("one two three four five six seven eight", f, 80);
        field->setWordWrap(true);
        ASSERT_GE(field->numLines(), 2);
        EXPECT_NEAR(field->getLineMetrics(0).x, c.firstX, kEps) << c.leftMargin << " " << c.indent;
        EXPECT_NEAR(field->getLineMetrics(1).x, c.otherX, kEps) << c.leftMargin << " " << c.indent;
    }
}

TEST(TextFieldTest, JustifiedLinesFillTheWidth) {
    auto f = makeField("one two three four five six seven eight nine", aligned(TextFormatAlign::Justify), 100);
    f->setWordWrap(true);
    int n = f->numLines();
    ASSERT_GE(n, 3);
    // The loop stops before the last line, which justification leaves alone. The other lines must
    // reach the right gutter at 100 - 2 = 98, with half a pixel of slack for the way the spaces
    // are stretched.
    for (int i = 0; i + 1 < n; ++i) EXPECT_NEAR(lineRight(*f, i), 98, 0.5) << i;
    EXPECT_LT(lineRight(*f, n - 1), 90);  // the last line keeps its natural width
}

// ---------------------------------------------------------------- formats

TEST(TextFieldTest, FormattingAWordChangesOnlyThatWord) {
    auto f = makeField("hello world");
    double plain = f->textWidth();
    TextFormat bold;
    bold.bold = true;
    // The end index is exclusive: "world" takes units 6 to 10, so the range is 6 to 11.
    f->setTextFormat(bold, 6, 11);
    EXPECT_GT(f->textWidth(), plain);
    EXPECT_EQ(f->getTextFormat(6, 11).bold, true);
    EXPECT_EQ(f->getTextFormat(0, 5).bold, false);
    EXPECT_EQ(f->getTextFormat(7).bold, true);
    // Format members are optional. A member that varies over the range comes back without a value,
    // which EXPECT_FALSE checks here, whereas comparing with false asks for a value that is set to
    // false.
    TextFormat mixed = f->getTextFormat();
    EXPECT_FALSE(mixed.bold);                       // differs across the text
    EXPECT_EQ(mixed.font, "Times New Roman");       // the same everywhere
    EXPECT_EQ(f->defaultTextFormat().bold, false);  // the default format is not touched
}

// The text has three units. The pairs cover an end past the text, an end before the begin,
// negative begins, and a begin at 3, where no character is left.
TEST(TextFieldTest, RangesOutsideTheTextAreRefused) {
    auto f = makeField("abc");
    TextFormat bold;
    bold.bold = true;
    for (auto [b, e] : {std::pair{0, 4}, {2, 1}, {-2, 1}, {3, -1}, {-1, 2}}) {
        EXPECT_THROW(f->setTextFormat(bold, b, e), RangeError) << b << "," << e;
        EXPECT_THROW(f->getTextFormat(b, e), RangeError) << b << "," << e;
    }
    // A refused call must change nothing: bold applied to even one letter would make this true or
    // leave it without a value.
    EXPECT_EQ(f->getTextFormat().bold, false);
}

// Alignment belongs to a paragraph, so setting it on one letter moves the whole line "second",
// which takes units 6 to 12. Bold belongs to characters and stays on unit 8, so over the whole
// word it varies and has no value.
TEST(TextFieldTest, ParagraphMembersApplyToWholeParagraphs) {
    auto f = makeField("first\nsecond\nthird", fontFormat("Arial"), 200);
    f->setMultiline(true);
    TextFormat right;
    right.align = TextFormatAlign::Right;
    right.bold = true;
    f->setTextFormat(right, 8, 9);  // one letter inside "second"
    EXPECT_NEAR(f->getLineMetrics(0).x, 2, kEps);
    EXPECT_NEAR(lineRight(*f, 1), 198, kEps);
    EXPECT_NEAR(f->getLineMetrics(2).x, 2, kEps);
    EXPECT_EQ(f->getTextFormat(6, 12).align, TextFormatAlign::Right);
    EXPECT_FALSE(f->getTextFormat(6, 12).bold);  // character members stay on the range
}

// setTextFormat affects existing text only, so it leaves no trace on an empty field and is lost
// when setText replaces the text. The default format is what new text receives.
TEST(TextFieldTest, NewTextTakesTheDefaultFormat) {
    auto f = std::make_shared<TextField>();
    TextFormat bold;
    bold.bold = true;
    f->setTextFormat(bold);  // nothing to format yet
    f->setText("abc");
    EXPECT_EQ(f->getTextFormat().bold, false);

    f->setTextFormat(bold);
    f->setText("def");  // replaces the text and its formats
    EXPECT_EQ(f->getTextFormat().bold, false);

    f->setDefaultTextFormat(bold);
    f->setText("ghi");
    EXPECT_EQ(f->getTextFormat().bold, true);
    EXPECT_EQ(f->getTextFormat().size, 12);  // the default keeps what the applied format leaves unset

    // Unlike setTextFormat, this changes both the present text and the default, so "jkl" is red as
    // well.
    f->setTextColor(0xFF0000);
    EXPECT_EQ(f->getTextFormat().color, 0xFF0000u);
    f->setText("jkl");
    EXPECT_EQ(f->getTextFormat().color, 0xFF0000u);
}

// Here "a" is unit 0, the pair takes units 1 and 2, and "b" is unit 3, although the UTF-8 text has
// six bytes. Both halves of the pair report the same box.
TEST(TextFieldTest, IndicesCountUtf16Units) {
    auto f = makeField("a\xF0\x9F\x98\x80" "b");  // U+1F600 is a surrogate pair
    ASSERT_EQ(f->length(), 4);
    TextFormat bold;
    bold.bold = true;
    f->setTextFormat(bold, 3);
    EXPECT_EQ(f->getTextFormat(3).bold, true);
    EXPECT_EQ(f->getTextFormat(0, 3).bold, false);
    EXPECT_EQ(f->getCharBoundaries(1), f->getCharBoundaries(2));
    EXPECT_GT(f->getCharBoundaries(3)->x, f->getCharBoundaries(1)->x);

    // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, which is three bytes but one
    // UTF-16 unit. The literal is split because "b" would otherwise be read as another hex digit
    // of the escape.
    f->setText("a\xFF" "b");
    EXPECT_EQ(f->text(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(f->length(), 3);
}

// ---------------------------------------------------------------- drawing and caching

TEST(TextFieldTest, DrawsBackgroundBorderAndClippedText) {
    auto f = makeField("", {}, 40);
    f->setHeight(20);
    f->setBackground(true);
    f->setBackgroundColor(0xFF0000);
    f->setBorder(true);
    f->setBorderColor(0x0000FF);
    // Pixel 0 is the top left corner, where the border must cover the background. Row 10, column
    // 20 is the middle of the box, where the background shows.
    std::vector<uint32_t> px = render(*f, 40, 20);
    EXPECT_EQ(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[10 * 40 + 20], 0xFFFF0000u);

    auto text = makeField("WWWWWWWWWWWWWWWWWWWW", {}, 30);
    text->setHeight(10);
    // The surface is larger than the 30 x 10 box, so text that escapes the clip would leave alpha
    // outside it. The count of inside pixels rules out a pass with nothing drawn.
    px = render(*text, 60, 30);
    size_t inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            uint32_t alpha = px[static_cast<size_t>(y * 60 + x)] >> 24;
            if (x >= 30 || y >= 10)
                ASSERT_EQ(alpha, 0u) << x << "," << y;
            else if (alpha)
                ++inside;
        }
    EXPECT_GT(inside, 20u);
}

TEST(TextFieldTest, SameTextLaysOutAndDrawsIdentically) {
    const std::string text = "Chapter 1 الفصل الأول";
    TextFormat format = fontFormat("Traditional Arabic");
    format.size = 20;
    auto a = makeField(text, format, 260);
    auto b = makeField(text, format, 260);
    ASSERT_EQ(a->numLines(), b->numLines());
    // Equal input has to give equal doubles and equal pixels, so these comparisons allow no
    // tolerance.
    EXPECT_EQ(a->textWidth(), b->textWidth());
    EXPECT_EQ(a->textHeight(), b->textHeight());
    EXPECT_EQ(a->getLineMetrics(0), b->getLineMetrics(0));
    for (int i = 0; i < a->length(); ++i) EXPECT_EQ(a->getCharBoundaries(i), b->getCharBoundaries(i)) << i;
    std::vector<uint32_t> pa = render(*a, 260, 40), pb = render(*b, 260, 40);
    EXPECT_TRUE(pa == pb);
    // Two blank surfaces would also be equal, so some pixels must have been drawn.
    EXPECT_GT(std::count_if(pa.begin(), pa.end(), [](uint32_t p) { return p != 0; }), 100);
}

TEST(TextFieldTest, LayoutIsReusedUntilSomethingChanges) {
    auto f = makeField("hello world");
    const char* mark = "reuse-mark";
    // The mark is attached to the layout object itself and is gone once a new layout takes its
    // place. Comparing addresses would be weaker, because a new layout may be allocated where the
    // old one was.
    g_object_set_data(G_OBJECT(f->layoutOfLine(0)), mark, f.get());
    f->setX(30);
    f->setBorder(true);
    (void)f->textWidth();
    (void)f->getCharBoundaries(3);
    render(*f, 10, 10);
    EXPECT_EQ(g_object_get_data(G_OBJECT(f->layoutOfLine(0)), mark), f.get());

    // Read after the earlier changes, so the increase checked below comes from the format change
    // alone.
    uint64_t version = f->renderVersion();
    TextFormat bold;
    bold.bold = true;
    f->setTextFormat(bold, 0, 5);
    EXPECT_EQ(g_object_get_data(G_OBJECT(f->layoutOfLine(0)), mark), nullptr);
    EXPECT_GT(f->renderVersion(), version);
}

}  // namespace
}  // namespace rt
