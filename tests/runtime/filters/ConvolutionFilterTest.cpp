#include "runtime/filters/ConvolutionFilter.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"

namespace rt {
namespace {

// A premultiplied grey pixel: colour value v at coverage a.
constexpr uint32_t grey(uint32_t v, uint32_t a = 255) { return Argb::pack(a, v, v, v); }

const std::vector<double> kSharpen = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const std::vector<double> kBox = {1, 1, 1, 1, 1, 1, 1, 1, 1};

struct Case {
    const char* name;
    int width, height;
    std::vector<uint32_t> input;
    ConvolutionFilter filter;
    std::vector<uint32_t> expected;
};

ConvolutionFilter make(int mx, int my, std::vector<double> matrix, double divisor, bool preserveAlpha, bool clamp) {
    ConvolutionFilter f;
    f.matrixX = mx;
    f.matrixY = my;
    f.matrix = std::move(matrix);
    f.divisor = divisor;
    f.preserveAlpha = preserveAlpha;
    f.clamp = clamp;
    return f;
}

ConvolutionFilter withBias(ConvolutionFilter f, double bias) {
    f.bias = bias;
    return f;
}

ConvolutionFilter withBorder(ConvolutionFilter f, uint32_t color, double alpha) {
    f.color = color;
    f.alpha = alpha;
    return f;
}

std::vector<Case> cases() {
    const std::vector<uint32_t> peak = {grey(100), grey(100), grey(100), grey(100), grey(200),
                                        grey(100), grey(100), grey(100), grey(100)};
    const std::vector<uint32_t> flat(9, grey(90));
    return {
        {"sharpen, edges repeat", 3, 3, peak, make(3, 3, kSharpen, 1, true, true),
         {grey(100), grey(0), grey(100), grey(0), grey(255), grey(0), grey(100), grey(0), grey(100)}},
        {"sharpen, transparent border", 3, 3, peak, make(3, 3, kSharpen, 1, true, false),
         {grey(255), grey(100), grey(255), grey(100), grey(255), grey(100), grey(255), grey(100), grey(255)}},
        {"sharpen keeps colour within preserved alpha", 3, 3,
         {grey(100, 128), grey(100, 128), grey(100, 128), grey(100, 128), grey(120, 128), grey(100, 128),
          grey(100, 128), grey(100, 128), grey(100, 128)},
         make(3, 3, kSharpen, 1, true, true),
         {grey(100, 128), grey(80, 128), grey(100, 128), grey(80, 128), grey(128, 128), grey(80, 128),
          grey(100, 128), grey(80, 128), grey(100, 128)}},
        {"box, transparent border, alpha convolved", 3, 3, flat, make(3, 3, kBox, 9, false, false),
         {grey(40, 113), grey(60, 170), grey(40, 113), grey(60, 170), grey(90), grey(60, 170), grey(40, 113),
          grey(60, 170), grey(40, 113)}},
        {"box, transparent border, alpha preserved", 3, 3, flat, make(3, 3, kBox, 9, true, false),
         {grey(40), grey(60), grey(40), grey(60), grey(90), grey(60), grey(40), grey(60), grey(40)}},
        {"box, border colour", 1, 1, {0}, withBorder(make(3, 3, kBox, 9, false, false), 0xFF0000, 1),
         {Argb::pack(227, 227, 0, 0)}},
        {"divisor and bias", 2, 1, {grey(100), grey(40)},
         withBias(make(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}, 4, true, true), 10), {grey(60), grey(30)}},
        {"zero divisor counts as one", 1, 1, {grey(70)}, make(1, 1, {1}, 0, true, true), {grey(70)}},
        {"column kernel reads the pixel below", 1, 3, {grey(10), grey(20), grey(30)},
         make(1, 3, {0, 0, 1}, 1, true, true), {grey(20), grey(30), grey(30)}},
        {"row kernel reads the pixel to the left", 3, 1, {grey(10), grey(20), grey(30)},
         make(3, 1, {1, 0, 0}, 1, true, true), {grey(10), grey(10), grey(20)}},
        {"missing weights count as zero", 2, 1, {grey(10), grey(20)}, make(3, 3, {0, 0, 0, 0, 1}, 1, true, true),
         {grey(10), grey(20)}},
        {"no matrix leaves the image", 2, 1, {grey(10), grey(20)}, ConvolutionFilter{}, {grey(10), grey(20)}},
    };
}

TEST(ConvolutionFilter, KernelTable) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PixelImage img(c.width, c.height);
        for (int i = 0; i < c.width * c.height; ++i) img.at(i % c.width, i / c.width) = c.input[std::size_t(i)];
        PixelBuffer buf = img.view();
        c.filter.apply(buf);
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(img.at(i % c.width, i / c.width), c.expected[std::size_t(i)])
                << "pixel " << i << ": " << std::hex << img.at(i % c.width, i / c.width);
    }
}

TEST(ConvolutionFilter, DoesNotGrowTheContent) {
    EXPECT_TRUE(make(3, 3, kBox, 9, false, false).outsets() == Outsets{});
}

}  // namespace
}  // namespace rt
