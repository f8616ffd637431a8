/*
 * Checks sub-pixel shifting of an 8-bit mask against a slow reference that works out each pixel on
 * its own. Repeatable noise is shifted whole, then again row by row in parts, and both results
 * must agree exactly.
 */
#include "runtime/filters/AlphaMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rt {
namespace {

AlphaMask noise(int width, int height) {
    AlphaMask m(width, height);
    // The fixed start gives the same noise on every run; the top byte is used because the low bits
    // of such a generator vary least.
    uint32_t r = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            r = r * 1664525u + 1013904223u;
            m.row(y)[x] = uint8_t(r >> 24);
        }
    return m;
}

// Each output pixel on its own: the four source pixels around (x - dx, y - dy), outside ones as 0.
uint8_t shiftedAt(const AlphaMask& m, double dx, double dy, int x, int y) {
    const double sx = std::floor(x - dx), sy = std::floor(y - dy);
    const int x0 = int(sx), y0 = int(sy);
    // Weight of the right-hand neighbour in 256ths. For dx = 1.5 the fraction of -1.5 is 0.5, so
    // wx is 128 and output x mixes source columns x - 2 and x - 1 equally.
    const auto wx = uint32_t(std::lround((-dx - std::floor(-dx)) * 256));
    const auto wy = uint32_t(std::lround((-dy - std::floor(-dy)) * 256));
    const uint32_t top = m.at(x0, y0) * (256 - wx) + m.at(x0 + 1, y0) * wx;
    const uint32_t bottom = m.at(x0, y0 + 1) * (256 - wx) + m.at(x0 + 1, y0 + 1) * wx;
    // The weights multiply up to 65536, so adding half of that before the shift rounds to nearest.
    return uint8_t((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16);
}

TEST(AlphaMask, ShiftedMatchesThePerPixelDefinitionUpToTheEdgesWholeOrInParts) {
    struct Case {
        int width, height;
        double dx, dy;
    };
    const Case cases[] = {
        {17, 9, 0, 0},     {17, 9, 1.5, -1.5},  {17, 9, -1.41, 1.41}, {17, 9, 3, 2},     {17, 9, -0.25, -4.75},
        {1, 1, 0.5, 0.5},  {2, 3, -0.5, 0.25}, {17, 9, 16.5, 0},     {17, 9, -17, 0.5}, {17, 9, 0.5, -30},
        {40, 2, 2.2, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.dx << ", " << c.dy);
        const AlphaMask m = noise(c.width, c.height), out = m.shifted(c.dx, c.dy);
        int differing = 0, rowsDiffering = 0;
        std::vector<uint8_t> part(std::size_t(c.width));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) differing += out.row(y)[x] != shiftedAt(m, c.dx, c.dy, x, y);
            // Any part of a row, its edges included, as the whole shift gives it.
            const int x0 = y % 3, x1 = std::max(x0, c.width - y % 2);
            m.shiftedRow(c.dx, c.dy, y, x0, x1, part.data());
            rowsDiffering += !std::equal(part.begin(), part.begin() + (x1 - x0), out.row(y) + x0);
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(rowsDiffering, 0);
    }
}

}  // namespace
}  // namespace rt
