/*
 * Runs the same cloning check over six kinds of filter through their shared base. Each clone must
 * be a separate object of the same dynamic type, with equal outsets and pixel-for-pixel equal
 * output on the same picture.
 */
#include "runtime/filters/BitmapFilter.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "runtime/filters/BevelFilter.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/ColorMatrixFilter.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/filters/DropShadowFilter.h"
#include "runtime/filters/GlowFilter.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

// One filter of each kind with settings away from the defaults.
std::vector<std::shared_ptr<BitmapFilter>> filters() {
    // A field that clone failed to carry over would keep its default, so each filter has at least
    // one setting that differs and can show the loss.
    auto blur = std::make_shared<BlurFilter>();
    blur->blurX = 9;
    auto glow = std::make_shared<GlowFilter>();
    glow->color = 0x00FF00;
    glow->inner = true;
    auto shadow = std::make_shared<DropShadowFilter>();
    shadow->angle = 200;
    shadow->distance = 6;
    auto bevel = std::make_shared<BevelFilter>();
    bevel->type = BevelFilter::Type::Full;
    auto convolution = std::make_shared<ConvolutionFilter>();
    convolution->matrixX = convolution->matrixY = 3;
    convolution->matrix = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    auto matrix = std::make_shared<ColorMatrixFilter>();
    // Index 18 is the alpha row's weight for alpha, so this halves the coverage.
    matrix->matrix[18] = 0.5;
    return {blur, glow, shadow, bevel, convolution, matrix};
}

TEST(BitmapFilter, CloneIsAnIndependentCopyOfTheSameKind) {
    for (const auto& original : filters()) {
        SCOPED_TRACE(typeid(*original).name());
        const std::shared_ptr<BitmapFilter> copy = original->clone();
        // Stops the test here, because a shared object would pass each later comparison trivially.
        ASSERT_NE(copy.get(), original.get());
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_TRUE(copy->outsets() == original->outsets());
        // Both pictures start equal because the filters work in place.
        PixelImage a = test::centredSquare(32, 10, 0xC08040), b = a;
        PixelBuffer bufA = a.view(), bufB = b.view();
        original->apply(bufA);
        copy->apply(bufB);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace rt
