/*
 * Checks a 4 x 5 colour matrix on premultiplied pixels. The default matrix must return every
 * tested pixel unchanged, and a table of single pixels covers mixing, offsets and clamping. The
 * expected values show that the matrix acts on unpremultiplied colour, with the result
 * premultiplied again.
 */
#include "runtime/filters/ColorMatrixFilter.h"

#include <gtest/gtest.h>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"

namespace rt {
namespace {

TEST(ColorMatrixFilter, IdentityGivesBackEveryPremultipliedPixel) {
    PixelImage img(256, 256);
    // Pairs every alpha with every colour value up to it. The other two channels, a - c and c / 2,
    // also stay within alpha, so each pixel is valid premultiplied data.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c <= a; ++c) img.at(int(c), int(a)) = Argb::pack(a, c, a - c, c / 2);
    const PixelImage before = img;
    PixelBuffer buf = img.view();
    ColorMatrixFilter{}.apply(buf);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c <= a; ++c) ASSERT_EQ(img.at(c, a), before.at(c, a)) << "alpha " << a << " colour " << c;
}

struct Case {
    const char* name;
    // Four rows for red, green, blue and alpha, each with four weights and an offset on the 0 to
    // 255 scale.
    std::array<double, 20> matrix;
    uint32_t input, expected;
};

constexpr double kThird = 1.0 / 3;

// For the half-covered grey, red 64 at alpha 128 is 127.5 unpremultiplied; a third is 42.5, and
// multiplying by 128 / 255 gives 21. Halving alpha scales the stored colours too, so 100 at alpha
// 200 becomes 50 at 100.
const Case kCases[] = {
    {"greyscale, opaque",
     {kThird, kThird, kThird, 0, 0, kThird, kThird, kThird, 0, 0, kThird, kThird, kThird, 0, 0, 0, 0, 0, 1, 0},
     Argb::pack(255, 90, 30, 0), Argb::pack(255, 40, 40, 40)},
    {"greyscale, half covered",
     {kThird, kThird, kThird, 0, 0, kThird, kThird, kThird, 0, 0, kThird, kThird, kThird, 0, 0, 0, 0, 0, 1, 0},
     Argb::pack(128, 64, 0, 0), Argb::pack(128, 21, 21, 21)},
    {"alpha halved keeps the colour", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5, 0},
     Argb::pack(200, 100, 50, 0), Argb::pack(100, 50, 25, 0)},
    {"red offset", {1, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0xFF0000FF, 0xFFFF00FF},
    {"alpha offset lifts a transparent pixel", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 255}, 0,
     0xFF000000},
    {"red and blue swapped", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0xFF0A141E, 0xFF1E140A},
    {"results clamp to 255", {2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0xFFC80000, 0xFFFF0000},
    {"results clamp to 0", {1, 0, 0, 0, -300, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 0xFFC81400, 0xFF001400},
};

TEST(ColorMatrixFilter, MatrixTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PixelImage img(1, 1, c.input);
        ColorMatrixFilter f;
        f.matrix = c.matrix;
        PixelBuffer buf = img.view();
        f.apply(buf);
        EXPECT_EQ(img.at(0, 0), c.expected) << std::hex << img.at(0, 0);
    }
}

}  // namespace
}  // namespace rt
