/*
 * Checks how text and an orientation flag become a ScreenSize, which texts are refused, and how a
 * size is scaled down to fit an area.
 */
#include "runtime/host/ScreenSize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rt {
namespace {

TEST(ScreenSize, ParsesPresetsAndSizesInBothOrientations) {
    struct Case {
        std::string text;
        bool landscape;
        ScreenSize expected;
    };
    // Landscape puts the longer side first rather than swapping blindly: 600x800 turns into
    // 800x600, but 800x600 stays. The desktop preset is the same both ways. 16384 is the largest
    // side accepted here; 16385 is refused below.
    const std::vector<Case> cases = {
        {"phone", false, {720, 1280}},         {"phone", true, {1280, 720}},
        {"tablet", false, {1536, 2048}},       {"tablet", true, {2048, 1536}},
        {"tablet-small", false, {768, 1024}},  {"tablet-small", true, {1024, 768}},
        {"desktop", false, {1024, 768}},       {"desktop", true, {1024, 768}},
        {"600x800", false, {600, 800}},        {"600x800", true, {800, 600}},
        {"800x600", true, {800, 600}},         {"1x16384", false, {1, 16384}},
    };
    for (const auto& c : cases) {
        auto size = ScreenSize::parse(c.text, c.landscape);
        ASSERT_TRUE(size) << c.text;
        EXPECT_EQ(*size, c.expected) << c.text << (c.landscape ? " landscape" : "");
    }
}

TEST(ScreenSize, RefusesWhatIsNoSize) {
    for (const char* text : {"", "Phone", "phones", "x", "800", "800x", "x600", "0x600", "800x0", "-800x600",
                             "800x600x2", "800X600", " 800x600", "800x600 ", "16385x10", "99999999999x1"})
        EXPECT_FALSE(ScreenSize::parse(text)) << text;
}

TEST(ScreenSize, FitScaleShrinksToTheAreaAndNeverGrows) {
    const ScreenSize tablet{1536, 2048};
    // The smaller ratio wins: 1920/1536 is 1.25 and 1032/2048 about 0.504, so height decides; in
    // the next case width does, with 1000/1536.
    EXPECT_DOUBLE_EQ(tablet.fitScale({1920, 1032}), 1032.0 / 2048);
    EXPECT_DOUBLE_EQ(tablet.fitScale({1000, 4000}), 1000.0 / 1536);
    EXPECT_DOUBLE_EQ(tablet.fitScale({4000, 4000}), 1.0);
    EXPECT_DOUBLE_EQ(tablet.fitScale({0, 0}), 1.0);  // unknown screen: as it is
}

}  // namespace
}  // namespace rt
