/*
 * Checks that the blur filter reports the margin its blur needs and that applying it equals a
 * direct box blur call with the same widths and quality.
 */
#include "runtime/filters/BlurFilter.h"

#include <gtest/gtest.h>

#include "runtime/filters/BoxBlur.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

TEST(BlurFilter, OutsetsTable) {
    struct Case {
        double blurX, blurY;
        int quality;
        Outsets expected;
    };
    // Each pass reaches (width - 1) / 2 rounded up: 3 x 9 at quality 2 gives 1 * 2 and 4 * 2.
    // Width 300 grows by 127, as width 255 would, and quality 20 by 30, as 15 passes of 2 would.
    const Case cases[] = {
        {4, 4, 1, {2, 2, 2, 2}},    {0, 0, 1, {}},           {1, 1, 3, {}},
        {3, 9, 2, {2, 8, 2, 8}},    {2.5, 2, 3, {3, 3, 3, 3}}, {4, 4, 0, {}},
        {300, 0, 1, {127, 0, 127, 0}}, {4, 4, 20, {30, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        BlurFilter f;
        f.blurX = c.blurX;
        f.blurY = c.blurY;
        f.quality = c.quality;
        const Outsets o = f.outsets();
        EXPECT_TRUE(o == c.expected) << c.blurX << "x" << c.blurY << " q" << c.quality << ": " << o.left << ","
                                     << o.top << "," << o.right << "," << o.bottom;
    }
}

TEST(BlurFilter, BlursByItsOwnFields) {
    PixelImage viaFilter = test::centredSquare(32, 8, 0x208040), direct = viaFilter;
    BlurFilter f;
    f.blurX = 7;
    f.blurY = 2;
    f.quality = 2;
    PixelBuffer a = viaFilter.view(), b = direct.view();
    f.apply(a);
    BoxBlur::blur(b, 7, 2, 2);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(viaFilter.at(x, y), direct.at(x, y)) << x << "," << y;
    // Column 9 lies three outside the square at 12..19, so two blurs that did nothing cannot pass.
    EXPECT_NE(viaFilter.at(9, 16), 0u);
}

}  // namespace
}  // namespace rt
