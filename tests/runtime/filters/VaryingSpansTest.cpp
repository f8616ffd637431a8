/*
 * Checks the spans a VaryingSpans builds from an AlphaMask and a reach in x and y. The first test
 * compares them pixel by pixel with a brute-force look at the mask, over many small planes and
 * reaches. That comparison forgives spans that are too wide, so the second test pins how tight
 * they are around a page, and the third how rows and nearby spans merge.
 */
#include "runtime/filters/VaryingSpans.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace rt {
namespace {

AlphaMask planeOf(int width, int height, const std::function<uint8_t(int, int)>& value) {
    AlphaMask m(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m.row(y)[x] = value(x, y);
    return m;
}

// Near the border this reads at() with coordinates outside the plane, so the answer there depends
// on the value at() gives for them.
bool neighbourhoodIsConstant(const AlphaMask& m, int x, int y, int rx, int ry) {
    const uint8_t v = m.at(x, y);
    for (int j = y - ry; j <= y + ry; ++j)
        for (int i = x - rx; i <= x + rx; ++i)
            if (m.at(i, j) != v) return false;
    return true;
}

// Spans are half-open: one of 8 to 16 marks pixels 8 to 15.
std::vector<bool> covered(const VaryingSpans& spans, int width, int y) {
    std::vector<bool> in(std::size_t(width), false);
    for (const VaryingSpans::Span& s : spans.row(y))
        for (int x = s.begin; x < s.end; ++x) in[std::size_t(x)] = true;
    return in;
}

struct Source {
    const char* name;
    AlphaMask plane;
};

std::vector<Source> sources() {
    return {
        {"opaque block", planeOf(53, 41, [](int x, int y) { return x >= 10 && x < 44 && y >= 9 && y < 30 ? 255 : 0; })},
        {"whole plane opaque", planeOf(37, 20, [](int, int) { return 255; })},
        {"translucent everywhere", planeOf(19, 30, [](int, int) { return 77; })},
        {"a lone pixel in each corner", planeOf(45, 33, [](int x, int y) {
             return (x == 0 || x == 44) && (y == 0 || y == 32) ? 1 : 0;
         })},
        {"diagonal edge", planeOf(64, 48, [](int x, int y) { return x > y ? 255 : x == y ? 128 : 0; })},
        {"empty", planeOf(30, 30, [](int, int) { return 0; })},
        {"one pixel", planeOf(1, 1, [](int, int) { return 255; })},
        {"rows without pixels", planeOf(0, 4, [](int, int) { return 255; })},
        {"one row", planeOf(70, 1, [](int x, int) { return x < 35 ? 255 : 0; })},
    };
}

TEST(VaryingSpans, LeaveOutOnlyPixelsWhoseNeighbourhoodIsOneValue) {
    // With reach 0x0 a pixel is compared with itself alone, so the brute-force check passes and
    // just order, bounds and area are tested. Reach 100x100 is larger than each plane in
    // sources().
    const int reaches[][2] = {{0, 0}, {1, 1}, {2, 5}, {7, 0}, {0, 9}, {8, 8}, {13, 3}, {100, 100}};
    for (const Source& src : sources())
        for (const auto& r : reaches) {
            SCOPED_TRACE(std::string(src.name) + " reach " + std::to_string(r[0]) + "x" + std::to_string(r[1]));
            const AlphaMask& m = src.plane;
            const VaryingSpans spans = VaryingSpans::of(m, r[0], r[1]);
            ASSERT_EQ(spans.height(), m.height());
            int64_t area = 0;
            for (int y = 0; y < m.height(); ++y) {
                int last = 0;
                for (const VaryingSpans::Span& s : spans.row(y)) {
                    // Starting last at 0 also rejects a negative begin. Spans may touch, since
                    // equality is allowed, but may not overlap, or the summed area would count
                    // pixels twice.
                    EXPECT_LE(last, s.begin) << "sorted and apart, row " << y;
                    EXPECT_LT(s.begin, s.end) << "row " << y;
                    EXPECT_LE(s.end, m.width()) << "row " << y;
                    last = s.end;
                    area += s.end - s.begin;
                }
                const std::vector<bool> in = covered(spans, m.width(), y);
                for (int x = 0; x < m.width(); ++x) {
                    if (in[std::size_t(x)]) continue;
                    // The check works one way: a pixel left out must have a constant
                    // neighbourhood, while a covered pixel may have one too, because spans may be
                    // rounded outwards.
                    ASSERT_TRUE(neighbourhoodIsConstant(m, x, y, r[0], r[1])) << "left out " << x << "," << y;
                }
            }
            EXPECT_EQ(spans.area(), area);
        }
}

TEST(VaryingSpans, CoverAnOpaquePageOnlyNearItsEdges) {
    const AlphaMask page =
        planeOf(200, 120, [](int x, int y) { return x >= 20 && x < 180 && y >= 20 && y < 100 ? 255 : 0; });
    const VaryingSpans spans = VaryingSpans::of(page, 4, 4);
    // Within a block beyond the reach of each edge, and nothing between.
    for (int y : {30, 60, 89}) {
        SCOPED_TRACE(y);
        const std::vector<bool> in = covered(spans, 200, y);
        // The left edge lies between 19 and 20, so with a reach of 4 the pixels 16 to 23 see both
        // values; the right edge, between 179 and 180, gives 176 to 183.
        for (int x : {16, 19, 20, 23, 176, 179, 180, 183}) EXPECT_TRUE(in[std::size_t(x)]) << x;
        for (int x : {0, 7, 36, 100, 163, 199}) EXPECT_FALSE(in[std::size_t(x)]) << x;
    }
    for (int y : {0, 10, 110, 119}) EXPECT_TRUE(spans.row(y).empty()) << y;
    // Across the top and bottom edges, within the reach of them.
    for (int y : {16, 23, 96, 103}) EXPECT_TRUE(covered(spans, 200, y)[100]) << y;
    // Row 24 looks up as far as row 20, still opaque, and row 94 down to 98, short of the edge at
    // 100.
    for (int y : {24, 94}) EXPECT_FALSE(covered(spans, 200, y)[100]) << y;
}

TEST(VaryingSpans, AcrossJoinsTheRowsAndCloseSpans) {
    const AlphaMask m = planeOf(96, 20, [](int x, int y) {
        return (y == 3 && x == 9) || (y == 5 && x == 30) || (y == 8 && x == 80) ? 255 : 0;
    });
    const VaryingSpans spans = VaryingSpans::of(m, 0, 0);
    struct Case {
        int y0, y1, gap;
        std::vector<std::pair<int, int>> expected;
    };
    // Bounds fall on multiples of 8, and y1 is exclusive. Spans 8..16 and 24..32 lie 8 apart, so a
    // gap of 8 joins them, while the 40 pixels before 72 keep the last one separate. Rows 4 to 6
    // hold just the pixel at x 30.
    const Case cases[] = {
        {0, 20, 0, {{8, 16}, {24, 32}, {72, 88}}},
        {0, 20, 8, {{8, 32}, {72, 88}}},
        {4, 7, 0, {{24, 32}}},
        {10, 20, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y0 << ".." << c.y1 << " gap " << c.gap);
        std::vector<std::pair<int, int>> got;
        for (const VaryingSpans::Span& s : spans.across(c.y0, c.y1, c.gap)) got.push_back({s.begin, s.end});
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace rt
