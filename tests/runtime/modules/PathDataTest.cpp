/*
 * Feeds path strings to PathData::parse and checks what comes of them: the box of the points read,
 * the error text when a string is refused, and the filled area once the path is drawn. Parsing
 * comes first in each test, since bounds() and draw() work from what it read. Each case has its
 * own PathData and error string, so nothing carries over.
 */
#include "runtime/modules/PathData.h"

#include <gtest/gtest.h>

#include "runtime/display/Graphics.h"

namespace rt {
namespace {

struct PathCase {
    const char* d;
    Rectangle bounds;  // of the points and control points
};

class PathDataBounds : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathDataBounds, FollowsTheCommands) {
    PathData path;
    std::string error;
    // Ends the case at a refused string, as comparing the box of an unread path would only add
    // misleading failures.
    ASSERT_TRUE(path.parse(GetParam().d, error)) << error;
    const Rectangle b = path.bounds(), e = GetParam().bounds;
    EXPECT_DOUBLE_EQ(e.x, b.x) << GetParam().d;
    EXPECT_DOUBLE_EQ(e.y, b.y) << GetParam().d;
    EXPECT_DOUBLE_EQ(e.width, b.width) << GetParam().d;
    EXPECT_DOUBLE_EQ(e.height, b.height) << GetParam().d;
}

// In the T case, (5,10) mirrored about (10,0) is (15,-10). No other point there lies above 0, so
// the top of -10 proves the mirrored point counts.
INSTANTIATE_TEST_SUITE_P(
    PathData, PathDataBounds,
    ::testing::Values(PathCase{"M0 0 L10 0 L10 10 Z", {0, 0, 10, 10}}, PathCase{"m5 5 h10 v10 h-10 z", {5, 5, 10, 10}},
                      PathCase{"M0,0 10,4 -2,6", {-2, 0, 12, 6}},                        // numbers after M are lines
                      PathCase{"m1 1 2 2 2 2", {1, 1, 4, 4}},                            // relative ones too
                      PathCase{"M0-1.5e1L.5.5", {0, -15, 0.5, 15.5}},                    // packed numbers
                      PathCase{"M0 0 C0 10 10 10 10 0 S20 -10 20 0", {0, -10, 20, 20}},  // S mirrors (10,10)
                      PathCase{"M0 0 Q5 10 10 0 T20 0", {0, -10, 20, 20}},               // T mirrors (5,10)
                      PathCase{"M0 0 L4 0 S8 8 8 0", {0, 0, 8, 8}}));                    // S after a line: no mirror

TEST(PathData, RefusesWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"10 10", "must start with a command"},
        {"M 0", "'M' needs 2 numbers"},
        {"M0 0 C 1 2 3", "'C' needs 6 numbers"},
        {"M0 0 X 1 2", "unsupported path command 'X'"},
        {"M0 0 a 1 1 0 0 0 2 2", "arcs are not understood"},
        {"M0 0 L 1 nan", "'L' needs 2 numbers"},
        {"M0 0 Z 5", "numbers after 'Z'"},
    };
    for (const auto& [d, message] : cases) {
        PathData path;
        std::string error;
        EXPECT_FALSE(path.parse(d, error)) << d;
        // The message may stand anywhere in the error.
        EXPECT_NE(std::string::npos, error.find(message)) << d << ": " << error;
    }
}

TEST(PathData, DrawsAClosedOutlineThatFills) {
    PathData path;
    std::string error;
    // Both squares run the same way round, so a non-zero winding rule would fill the inner one
    // too.
    ASSERT_TRUE(path.parse("M0 0 H10 V10 H0 Z M3 3 h4 v4 h-4 z", error)) << error;
    Graphics g;
    g.beginFill(0xFF0000);
    path.draw(g);
    g.endFill();
    EXPECT_TRUE(g.hitTest({1, 1}));
    EXPECT_FALSE(g.hitTest({5, 5}));  // the inner square is a hole (even-odd)
    EXPECT_FALSE(g.hitTest({11, 5}));
}

}  // namespace
}  // namespace rt
