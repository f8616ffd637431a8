/*
 * Checks which font file a family name and style end up at. Most tests lay out a short text in a
 * TextField and ask for the file behind its glyphs, so the whole way from the registry through
 * layout is covered. The registry is one shared instance, so the fixture resets it after each
 * test. The expected paths need the Liberation, Amiri and DejaVu fonts to be installed.
 */
#include "runtime/text/FontRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/values/Errors.h"
#include "tests/runtime/text/TextTestFonts.h"

namespace rt {
namespace {

using test::fontFileAt;
using test::fontFormat;
using test::kFontDir;

const std::string kMono = kFontDir + "liberation2/LiberationMono-Regular.ttf";
const std::string kMonoBold = kFontDir + "liberation2/LiberationMono-Bold.ttf";
const std::string kSans = kFontDir + "liberation2/LiberationSans-Regular.ttf";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FontRegistryTest : public ::testing::Test {
protected:
    // Registrations would otherwise leak into the next test; RegisteredFamilyIsFoundByName, for
    // one, starts by expecting that "TestFamily" is unknown.
    void TearDown() override { fonts.reset(); }

    std::shared_ptr<TextField> field(const std::string& text, const TextFormat& format) {
        auto f = std::make_shared<TextField>();
        f->setDefaultTextFormat(format);
        f->setText(text);
        return f;
    }

    FontRegistry& fonts = FontRegistry::instance();
};

TEST_F(FontRegistryTest, StandInFamiliesResolveToTheDebianFaces) {
    struct Case {
        const char* family;
        bool bold, italic;
        const char* text;
        const char* file;  // tail of the path
    };
    // The second row shows that letter case in a family name does not matter, and "No Such Family"
    // that an unknown name falls back to DejaVu Sans.
    const Case cases[] = {
        {"Arial", false, false, "Hello", "LiberationSans-Regular.ttf"},
        {"arial", true, true, "Hello", "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", true, false, "Hello", "LiberationSerif-Bold.ttf"},
        {"Traditional Arabic", false, false, "مرحبا", "Amiri-Regular.ttf"},
        {"Traditional Arabic", false, true, "مرحبا", "Amiri-Slanted.ttf"},
        {"No Such Family", false, false, "Hello", "DejaVuSans.ttf"},
        // Liberation Sans has no Arabic letters: the fallback draws them.
        {"Arial", false, false, "مرحبا", "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        auto f = field(c.text, fontFormat(c.family, c.bold, c.italic));
        std::string file = fontFileAt(*f);
        // The slash in front makes the whole file name count, not just its ending, while the
        // folder is left open.
        EXPECT_TRUE(file.ends_with(std::string("/") + c.file)) << c.family << " " << c.text << " -> " << file;
    }
}

TEST_F(FontRegistryTest, RegisteredFamilyIsFoundByName) {
    // Laid out while the family is unknown, so it shows the fallback face first; the same field is
    // asked again after the registration.
    auto before = field("iiii", fontFormat("TestFamily"));
    EXPECT_TRUE(fontFileAt(*before).ends_with("DejaVuSans.ttf"));

    EXPECT_TRUE(fonts.registerFont("TestFamily", kMono));
    EXPECT_TRUE(fonts.hasFamily("TestFamily"));
    // Neither letter case nor spaces matter in the lookup.
    EXPECT_TRUE(fonts.hasFamily("test family"));

    // A field laid out before the registration picks the new face up too.
    EXPECT_EQ(fontFileAt(*before), kMono);
    // The description belongs to the caller, and the family string belongs to the description, so
    // the check has to come before the free.
    PangoFontDescription* d = pango_font_describe(
        test::glyphItemAt(before->layoutOfLine(0), 0, 0)->item->analysis.font);
    EXPECT_STREQ(pango_font_description_get_family(d), "TestFamily");
    pango_font_description_free(d);

    // The face really draws: in a monospaced face narrow and wide letters advance alike.
    auto wide = field("MMMM", fontFormat("TestFamily"));
    EXPECT_DOUBLE_EQ(before->textWidth(), wide->textWidth());
}

TEST_F(FontRegistryTest, RegisteringTheSameFaceTwiceChangesNothing) {
    ASSERT_TRUE(fonts.registerFont("TestFamily", kMono));
    // Snapshots taken after the first registration. A repeated one returns false and must leave
    // both the counter and the list as they are.
    uint64_t generation = fonts.generation();
    std::vector<std::string> families = fonts.families();

    EXPECT_FALSE(fonts.registerFont("TestFamily", kMono));
    EXPECT_FALSE(fonts.registerFont("testfamily", kMono));  // the same family as fontconfig sees it
    EXPECT_EQ(fonts.generation(), generation);
    EXPECT_EQ(fonts.families(), families);
    EXPECT_EQ(std::count(families.begin(), families.end(), "TestFamily"), 1);
    EXPECT_EQ(fontFileAt(*field("x", fontFormat("TestFamily"))), kMono);
}

TEST_F(FontRegistryTest, FamiliesListsStandInsAndRegisteredOnesSorted) {
    fonts.registerFont("Zeta", kMono);
    // The third argument asks for the bold style. Two faces of one family give a single "Zeta" in
    // the list.
    fonts.registerFont("Zeta", kMonoBold, true);
    EXPECT_EQ(fonts.families(), (std::vector<std::string>{"Arial", "DejaVu Sans", "Times New Roman",
                                                          "Traditional Arabic", "Zeta"}));
}

TEST_F(FontRegistryTest, ALaterFaceReplacesTheSameStyleOnly) {
    fonts.registerFont("TestFamily", kMono);
    fonts.registerFont("TestFamily", kMonoBold, true);
    // Same family and same regular style as the first face, so kSans takes the place of kMono and
    // the call reports a change; the bold face stays.
    EXPECT_TRUE(fonts.registerFont("TestFamily", kSans));

    EXPECT_EQ(fontFileAt(*field("x", fontFormat("TestFamily"))), kSans);
    EXPECT_EQ(fontFileAt(*field("x", fontFormat("TestFamily", true))), kMonoBold);
}

TEST_F(FontRegistryTest, MissingStylesAreSynthesisedFromTheRegularFace) {
    fonts.registerFont("OnlyRegular", kMono);
    auto bold = field("x", fontFormat("OnlyRegular", true));
    auto regular = field("x", fontFormat("OnlyRegular"));
    // With no bold face registered, the bold request gets the regular file, and the difference
    // shows up as the embolden flag in the font pattern.
    ASSERT_EQ(fontFileAt(*bold), kMono);

    // FcPatternGetBool leaves the variable alone when the pattern lacks the property, so it is set
    // to false before each query.
    FcBool embolden = FcFalse;
    FcPatternGetBool(test::fontPatternAt(*bold), FC_EMBOLDEN, 0, &embolden);
    EXPECT_TRUE(embolden);
    embolden = FcFalse;
    FcPatternGetBool(test::fontPatternAt(*regular), FC_EMBOLDEN, 0, &embolden);
    EXPECT_FALSE(embolden);
}

TEST_F(FontRegistryTest, FontBytesAreRegisteredThroughATemporaryFile) {
    std::string bytes = readFile(kMono);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(fonts.registerFontData("Embedded", bytes));
    // The same bytes under the same name count as the same face, as with files.
    EXPECT_FALSE(fonts.registerFontData("Embedded", bytes));

    std::string file = fontFileAt(*field("x", fontFormat("Embedded")));
    // The face must come from a file of its own; if it were kMono, the deletion check below would
    // look at an installed font.
    ASSERT_NE(file, kMono);
    EXPECT_TRUE(readFile(file) == bytes);  // not EXPECT_EQ: a mismatch would print the whole font

    fonts.reset();
    EXPECT_FALSE(fonts.hasFamily("Embedded"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(fonts.hasFamily("Traditional Arabic"));
}

TEST_F(FontRegistryTest, RefusesWhatIsNotAFont) {
    std::string notAFont = (std::filesystem::temp_directory_path() / "rt-not-a-font.ttf").string();
    std::ofstream(notAFont) << "plain text";
    // Taken before the refused calls to show that a failed registration changes nothing. The four
    // cases are an empty name with a good file, a missing file, a file with the wrong content, and
    // wrong content passed as bytes.
    uint64_t generation = fonts.generation();

    EXPECT_THROW(fonts.registerFont("", kMono), ArgumentError);
    EXPECT_THROW(fonts.registerFont("Bad", "/no/such/font.ttf"), ArgumentError);
    EXPECT_THROW(fonts.registerFont("Bad", notAFont), ArgumentError);
    EXPECT_THROW(fonts.registerFontData("Bad", "plain text"), ArgumentError);
    EXPECT_FALSE(fonts.hasFamily("Bad"));
    EXPECT_EQ(fonts.generation(), generation);
    std::filesystem::remove(notAFont);
}

}  // namespace
}  // namespace rt
