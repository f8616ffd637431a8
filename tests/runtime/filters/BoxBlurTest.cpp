/*
 * Tests the box blur for colour pixels and for alpha masks. Small impulses pin exact values, and a
 * tap-by-tap reference in doubles checks larger pictures. Further tests cover properties: total
 * alpha kept, exact reach, smoother ramps with more passes, channels kept apart, and row padding
 * left untouched. The blur works in place, so anything needed for comparison is taken before the
 * call.
 */
#include "runtime/filters/BoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

using test::centredSquare;
using test::totalAlpha;

// A single opaque white pixel on a 7-pixel line, blurred along the line.
struct ImpulseCase {
    double width;
    int quality;
    int at;
    std::vector<uint32_t> expected;
};

const ImpulseCase kImpulses[] = {
    {0, 1, 3, {0, 0, 0, 255, 0, 0, 0}},
    {0.5, 1, 3, {0, 0, 0, 255, 0, 0, 0}},
    {1, 1, 3, {0, 0, 0, 255, 0, 0, 0}},
    {3, 0, 3, {0, 0, 0, 255, 0, 0, 0}},
    {2, 1, 3, {0, 0, 64, 128, 64, 0, 0}},
    {2.5, 1, 3, {0, 0, 77, 102, 77, 0, 0}},
    {3, 1, 3, {0, 0, 85, 85, 85, 0, 0}},
    {4, 1, 3, {0, 32, 64, 64, 64, 32, 0}},
    {3, 2, 3, {0, 28, 57, 85, 57, 28, 0}},
    {3, 1, 0, {85, 85, 0, 0, 0, 0, 0}},
    {4, 1, 6, {0, 0, 0, 0, 32, 64, 64}},
};

TEST(BoxBlur, ImpulseResponseAlongEachAxis) {
    for (const ImpulseCase& c : kImpulses) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << " quality " << c.quality << " at " << c.at
                                            << (vertical ? " vertical" : " horizontal"));
            PixelImage img(7, 7);
            // The vertical run puts the same line in column 3 and swaps the two widths, so both
            // axes share one table.
            img.at(vertical ? 3 : c.at, vertical ? c.at : 3) = 0xFFFFFFFF;
            PixelBuffer buf = img.view();
            BoxBlur::blur(buf, vertical ? 0 : c.width, vertical ? c.width : 0, c.quality);
            for (int i = 0; i < 7; ++i) {
                const uint32_t p = vertical ? img.at(3, i) : img.at(i, 3);
                const uint32_t v = c.expected[std::size_t(i)];
                // Opaque white has four equal channels, and each must come out alike.
                EXPECT_EQ(p, Argb::pack(v, v, v, v)) << "at " << i;
            }
        }
    }
}

// One pass of the box over one channel, computed tap by tap.
std::vector<double> directPass(const std::vector<double>& in, int width, int height, double box, bool alongRows) {
    std::vector<double> out(in.size(), 0);
    // Splits the box into whole taps and two partial end taps. A box of 6.5 has half 2.75, radius
    // 2 and partial 0.75: five whole taps plus 2 * 0.75 make 6.5. The box must be at least 1, or
    // partial turns negative.
    const double half = (box - 1) / 2;
    const int radius = int(half);
    const double partial = half - radius;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int d = -radius - 1; d <= radius + 1; ++d) {
                const int sx = alongRows ? x + d : x, sy = alongRows ? y : y + d;
                // Pixels outside count as zero while the divisor stays the full box, so edges
                // fade.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                sum += in[std::size_t(sy * width + sx)] * (std::abs(d) <= radius ? 1 : partial);
            }
            // Rounds after each pass, as storing bytes between passes would; rounding only at the
            // end would drift from the blur under test.
            out[std::size_t(y * width + x)] = std::floor(sum / box + 0.5);
        }
    return out;
}

TEST(BoxBlur, MatchesADirectConvolutionOnRaggedSizes) {
    struct Case {
        int width, height;
        double blurX, blurY;
        int quality;
    };
    // Odd sizes, fractional widths and up to three passes are mixed; in the last case the box is
    // wider than the picture.
    const Case cases[] = {{37, 23, 5, 3, 1}, {23, 37, 4, 6.5, 2}, {9, 41, 11, 2, 3}, {3, 2, 4, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " blur " << c.blurX << "x" << c.blurY
                                        << " q" << c.quality);
        PixelImage img(c.width, c.height);
        std::vector<double> channel(std::size_t(c.width * c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t a = uint32_t((x * 37 + y * 91) % 256);
                // Blue equals alpha, so one reference channel serves for both; red and green stay
                // below alpha, as premultiplied pixels require.
                img.at(x, y) = Argb::pack(a, a / 2, a / 3, a);
                channel[std::size_t(y * c.width + x)] = a;
            }
        // All passes along rows come before those along columns. Since each pass rounds, another
        // order could give slightly different values.
        for (int p = 0; p < c.quality; ++p) channel = directPass(channel, c.width, c.height, c.blurX, true);
        for (int p = 0; p < c.quality; ++p) channel = directPass(channel, c.width, c.height, c.blurY, false);
        // Taken before the picture is blurred, so that both blurs start from the same alpha.
        AlphaMask mask = AlphaMask::fromAlpha(img.view());
        PixelBuffer buf = img.view();
        BoxBlur::blur(buf, c.blurX, c.blurY, c.quality);
        BoxBlur::blur(mask, c.blurX, c.blurY, c.quality);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const double expected = channel[std::size_t(y * c.width + x)];
                // One level of slack allows for rounding that differs between the reference's
                // doubles and the blur's own arithmetic.
                ASSERT_NEAR(double(Argb::alpha(img.at(x, y))), expected, 1) << x << "," << y;
                ASSERT_NEAR(double(Argb::blue(img.at(x, y))), expected, 1) << x << "," << y;
                ASSERT_NEAR(double(mask.row(y)[x]), expected, 1) << x << "," << y;
            }
    }
}

struct SpreadCase {
    double width;
    int quality;
};

TEST(BoxBlur, KeepsTotalAlphaAndSpreadsByItsReach) {
    // The largest reach here is 9, from width 7 at three passes. The square at 12..19 then spreads
    // to 3..28, inside the 32 pixels, so no alpha is lost over the edge.
    const SpreadCase cases[] = {{3, 1}, {5, 1}, {4, 1}, {4, 2}, {2.5, 3}, {7, 3}};
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " quality " << c.quality);
        PixelImage img = centredSquare(32, 8, 0xFFFFFF);  // columns and rows 12..19
        const uint64_t before = totalAlpha(img);
        PixelBuffer buf = img.view();
        BoxBlur::blur(buf, c.width, c.width, c.quality);
        // One percent allows for rounding each pixel to a whole level.
        EXPECT_NEAR(double(totalAlpha(img)), double(before), before * 0.01);

        const int reach = BoxBlur::reach(c.width, c.quality);
        // The reach must be exact on all four sides: the pixel at that distance has some alpha and
        // the next one has none.
        EXPECT_GT(Argb::alpha(img.at(12 - reach, 16)), 0u);
        EXPECT_EQ(Argb::alpha(img.at(11 - reach, 16)), 0u);
        EXPECT_GT(Argb::alpha(img.at(19 + reach, 16)), 0u);
        EXPECT_EQ(Argb::alpha(img.at(20 + reach, 16)), 0u);
        EXPECT_GT(Argb::alpha(img.at(16, 12 - reach)), 0u);
        EXPECT_EQ(Argb::alpha(img.at(16, 11 - reach)), 0u);
        EXPECT_GT(Argb::alpha(img.at(16, 19 + reach)), 0u);
        EXPECT_EQ(Argb::alpha(img.at(16, 20 + reach)), 0u);
    }
}

// The largest change between neighbours along the middle row.
uint32_t steepestStep(const PixelImage& img) {
    uint32_t steepest = 0;
    for (int x = 1; x < img.width(); ++x) {
        // Converted to int because a falling edge would wrap around in unsigned subtraction. Row
        // 16 is the middle only of a picture 32 high, so smaller pictures do not fit here.
        const int a = int(Argb::alpha(img.at(x, 16))), b = int(Argb::alpha(img.at(x - 1, 16)));
        steepest = std::max(steepest, uint32_t(std::abs(a - b)));
    }
    return steepest;
}

// The first covered pixel from the left of the middle row.
uint32_t rampStart(const PixelImage& img) {
    // Gives the alpha of that pixel, not its column, and 0 if the row is clear.
    for (int x = 0; x < img.width(); ++x)
        if (uint32_t a = Argb::alpha(img.at(x, 16))) return a;
    return 0;
}

TEST(BoxBlur, HigherQualityRampsMoreSmoothly) {
    PixelImage low = centredSquare(32, 12, 0xFFFFFF), high = centredSquare(32, 12, 0xFFFFFF);
    PixelBuffer lowBuf = low.view(), highBuf = high.view();
    BoxBlur::blur(lowBuf, 5, 5, 1);
    BoxBlur::blur(highBuf, 5, 5, 3);
    // One pass is a straight ramp of equal steps; three passes start and end it gently.
    EXPECT_EQ(steepestStep(low), 51u);
    EXPECT_LT(steepestStep(high), 40u);
    // One pass of width 5 lets the outermost pixel see one of five taps, 255 / 5 = 51. Three
    // passes divide by 5 three times, about 2, hence the limit of 5 below.
    EXPECT_EQ(rampStart(low), 51u);
    EXPECT_LE(rampStart(high), 5u);
}

TEST(BoxBlur, KeepsEachChannelApartInPremultipliedPixels) {
    PixelImage img = centredSquare(32, 8, 0);
    // Overwrites the square with red at half and green at a quarter of alpha; blurring must keep
    // these ratios, and red must never exceed alpha.
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x) img.at(x, y) = Argb::pack(200, 100, 50, 0);
    PixelBuffer buf = img.view();
    BoxBlur::blur(buf, 6, 4, 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = img.at(x, y), a = Argb::alpha(p);
            ASSERT_LE(Argb::red(p), a);
            ASSERT_NEAR(double(Argb::red(p)), a / 2.0, 1.5) << x << "," << y;
            ASSERT_NEAR(double(Argb::green(p)), a / 4.0, 1.5) << x << "," << y;
            ASSERT_EQ(Argb::blue(p), 0u);
        }
    // Two pixels outside the square's corner there must be some alpha, or an unblurred picture
    // would pass as well.
    EXPECT_GT(Argb::alpha(img.at(10, 10)), 0u);
}

TEST(BoxBlur, AlphaPlaneMatchesTheAlphaChannel) {
    PixelImage img = centredSquare(32, 9, 0x336699);
    // A half-covered pixel near the corner; the blur reaches 8 across and 2 down, so it is also
    // cut off at the left edge.
    img.at(3, 4) = 0x80402010;
    AlphaMask mask = AlphaMask::fromAlpha(img.view());
    PixelBuffer buf = img.view();
    BoxBlur::blur(buf, 7.5, 3, 2);
    BoxBlur::blur(mask, 7.5, 3, 2);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(mask.row(y)[x], Argb::alpha(img.at(x, y))) << x << "," << y;
}

TEST(BoxBlur, HonoursRowStrideAndLeavesPaddingAlone) {
    constexpr int kSize = 20, kPad = 3;
    constexpr uint32_t kFill = 0xDEADBEEF;
    PixelImage tight = centredSquare(kSize, 6, 0x10E0A0);
    // Holds 23 pixels per row, of which 20 belong to the picture; the last three keep the fill
    // value.
    std::vector<uint32_t> padded(std::size_t(kSize) * (kSize + kPad), kFill);
    for (int y = 0; y < kSize; ++y)
        std::copy_n(&tight.at(0, y), kSize, padded.data() + std::size_t(y) * (kSize + kPad));
    // The last field is the row stride in bytes, (20 + 3) * 4 = 92, not in pixels.
    PixelBuffer tightBuf = tight.view(), paddedBuf{padded.data(), kSize, kSize, (kSize + kPad) * 4};
    BoxBlur::blur(tightBuf, 5, 6, 2);
    BoxBlur::blur(paddedBuf, 5, 6, 2);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(paddedBuf.at(x, y), tight.at(x, y)) << x << "," << y;
        // Reads past the visible width on purpose, to find any write that strayed into the
        // padding.
        for (int x = kSize; x < kSize + kPad; ++x) ASSERT_EQ(paddedBuf.row(y)[x], kFill);
    }
}

}  // namespace
}  // namespace rt
