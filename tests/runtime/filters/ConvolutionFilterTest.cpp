/*
 * Tests the convolution filter in three ways. A table gives small pictures with exact results, a
 * reference in doubles allows one level of error, and a bit-for-bit check compares wide rows with
 * narrow strips of the same picture. Small builders assemble filters, and seeded noise supplies
 * the pixels. The filter works in place, so the checks keep a copy of the source, because the
 * expected values must come from unfiltered neighbours.
 */
#include "runtime/filters/ConvolutionFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"

namespace rt {
namespace {

// A premultiplied grey pixel: colour value v at coverage a.
constexpr uint32_t grey(uint32_t v, uint32_t a = 255) { return Argb::pack(a, v, v, v); }

// The weights add up to 1, so flat areas keep their level with divisor 1; the box below adds up to
// 9 and needs divisor 9 for the same.
const std::vector<double> kSharpen = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const std::vector<double> kBox = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Pixels in input and expected run row by row, width * height of each.
struct Case {
    const char* name;
    int width, height;
    std::vector<uint32_t> input;
    ConvolutionFilter filter;
    std::vector<uint32_t> expected;
};

// Leaves bias and border colour at their defaults; the two helpers below set them.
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

// Takes its filter by value, as withBorder does, so calls can be nested around make and a shared
// filter passed in stays unchanged.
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
    // Sharpening gives 5 * 200 - 4 * 100 = 600 at the centre, clamped to 255, and 500 - 200 - 3 *
    // 100 = 0 beside it when edges repeat. With a transparent border a corner loses only two
    // neighbours' worth, 500 - 200 = 300, and clamps to 255.
    const std::vector<uint32_t> peak = {grey(100), grey(100), grey(100), grey(100), grey(200),
                                        grey(100), grey(100), grey(100), grey(100)};
    // Under the box a corner sees four of nine pixels, so 90 becomes 40 and convolved alpha 255
    // becomes 113; an edge sees six and gives 60 and 170.
    const std::vector<uint32_t> flat(9, grey(90));
    // Where alpha is preserved it also limits the colour: 5 * 120 - 400 = 200 is cut to 128. The
    // lone clear pixel sees eight red border pixels, 255 * 8 / 9 = 227. Bias is added after
    // dividing: 100 * 2 / 4 + 10 = 60. The column and row kernels show that weights are not
    // mirrored: the last one reads below, the first one to the left.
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
        // Index i stands for column i % width in row i / width.
        for (int i = 0; i < c.width * c.height; ++i) img.at(i % c.width, i / c.width) = c.input[std::size_t(i)];
        PixelBuffer buf = img.view();
        c.filter.apply(buf);
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(img.at(i % c.width, i / c.width), c.expected[std::size_t(i)])
                << "pixel " << i << ": " << std::hex << img.at(i % c.width, i / c.width);
    }
}

// A direct evaluation in doubles, pixel by pixel, to hold the fixed-point sums against.
uint32_t directPixel(const PixelImage& src, const ConvolutionFilter& f, int x, int y) {
    // The border is premultiplied like the pixels it is summed with; an alpha of 0.5 becomes 127.5
    // and rounds to 128.
    const uint32_t border = Argb::premultiply(f.color, uint32_t(std::lround(f.alpha * 255)));
    double sum[4] = {0, 0, 0, 0};
    for (int j = 0; j < f.matrixY; ++j)
        for (int i = 0; i < f.matrixX; ++i) {
            const std::size_t n = std::size_t(j * f.matrixX + i);
            // A matrix shorter than its stated size counts as padded with zeros.
            if (n >= f.matrix.size()) continue;
            // Integer halving centres the kernel: a width of 5 reads from x - 2 to x + 2, and a
            // width of 1 only x.
            int sx = x + i - f.matrixX / 2, sy = y + j - f.matrixY / 2;
            // Must be decided before the clamping below, after which every position would count as
            // inside.
            const bool inside = sx >= 0 && sy >= 0 && sx < src.width() && sy < src.height();
            sx = std::clamp(sx, 0, src.width() - 1);
            sy = std::clamp(sy, 0, src.height() - 1);
            const uint32_t p = inside || f.clamp ? src.at(sx, sy) : border;
            // Byte 0 is blue, then green, red and alpha, matching the order in which the sums are
            // packed at the end.
            for (int c = 0; c < 4; ++c) sum[c] += f.matrix[n] * double((p >> (8 * c)) & 0xFF);
        }
    // Clamps first and then adds 0.5, so the cast rounds to nearest and cannot exceed 255. The
    // divisor is used as it stands and must not be zero here; the filters given use 1, 9 and 11.
    auto toByte = [&](double v) { return uint32_t(std::clamp(v / f.divisor + f.bias, 0.0, 255.0) + 0.5); };
    const uint32_t a = f.preserveAlpha ? Argb::alpha(src.at(x, y)) : toByte(sum[3]);
    // Each colour is capped at alpha, which keeps the result a valid premultiplied pixel.
    return Argb::pack(a, std::min(a, toByte(sum[2])), std::min(a, toByte(sum[1])), std::min(a, toByte(sum[0])));
}

// Noise of every colour and coverage, at widths that leave every remainder of the four-pixel steps.
TEST(ConvolutionFilter, FixedPointSumsStayWithinOneLevelOfTheDirectOnes) {
    // Eight weights of -0.04 and a centre of 1.32 add up to 1. None of them is exact in binary,
    // which puts the fixed-point rounding to the test.
    ConvolutionFilter pageSharpen = make(3, 3, std::vector<double>(9, -0.04), 1, true, true);
    pageSharpen.matrix[4] = 1.32;
    const std::vector<ConvolutionFilter> filters = {
        pageSharpen,
        make(3, 3, kSharpen, 1, true, false),
        make(3, 3, kBox, 9, false, false),
        withBorder(withBias(make(5, 3, {1, -2, 3, 0, 1, 2, 0, 4, -1, 1, 0, 1, 2, 1, 0}, 11, false, false), 7),
                   0x3366CC, 0.5),
    };
    // Runs on through all filters and widths, so each picture gets different noise.
    uint32_t seed = 12345;
    for (const ConvolutionFilter& f : filters) {
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
            PixelImage img(width, 6);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < width; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // Forces the top row to full coverage, so opaque pixels occur in every picture
                    // beside partly covered ones.
                    const uint32_t a = (seed >> 24) | (y == 0 ? 0xFF : 0);
                    img.at(x, y) = Argb::premultiply(seed & 0xFFFFFF, a);
                }
            // Copied before the filter overwrites img, since directPixel needs the original
            // neighbours.
            const PixelImage src = img;
            PixelBuffer buf = img.view();
            f.apply(buf);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t got = img.at(x, y), want = directPixel(src, f, x, y);
                    // Compares byte by byte, as a difference of one in a high byte would be a huge
                    // difference between whole pixels. The casts to int keep a negative difference
                    // from wrapping.
                    for (int c = 0; c < 32; c += 8)
                        ASSERT_LE(std::abs(int((got >> c) & 0xFF) - int((want >> c) & 0xFF)), 1)
                            << "width " << width << " at " << x << ", " << y << std::hex << ": " << got << " for "
                            << want;
                }
        }
    }
}

// The seed is a by-value parameter, so the same arguments give the same picture. Every fifth
// column is opaque, which mixes full and partial coverage along a row.
PixelImage noise(int width, int height, uint32_t seed) {
    PixelImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            img.at(x, y) = Argb::premultiply(seed & 0xFFFFFF, (seed >> 24) | (x % 5 == 0 ? 0xFF : 0));
        }
    return img;
}

// Takes the picture by value and filters that copy, so one source can be filtered many times.
PixelImage filtered(PixelImage img, const ConvolutionFilter& f) {
    PixelBuffer buf = img.view();
    f.apply(buf);
    return img;
}

std::vector<uint32_t> pixelsOf(const PixelImage& img) {
    std::vector<uint32_t> v;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) v.push_back(img.at(x, y));
    return v;
}

// Columns `from` to `to` (inclusive) of every row.
PixelImage columns(const PixelImage& img, int from, int to) {
    // Both ends are inclusive, hence the + 1; columns 4 to 6 make a strip 3 wide, with column 4 at
    // 0.
    PixelImage strip(to - from + 1, img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = from; x <= to; ++x) strip.at(x - from, y) = img.at(x, y);
    return strip;
}

// The same weights with a zero column on each side: a 5 x 3 kernel, summed tap by tap.
ConvolutionFilter widened(ConvolutionFilter f) {
    // Row 1, -2, 3 becomes 0, 1, -2, 3, 0. The centre moves from column 1 to column 2 along with
    // the weights, so the result should not change. The input must hold nine weights in three
    // rows.
    std::vector<double> m;
    for (int row = 0; row < 3; ++row) {
        m.push_back(0);
        m.insert(m.end(), f.matrix.begin() + 3 * row, f.matrix.begin() + 3 * row + 3);
        m.push_back(0);
    }
    f.matrixX = 5;
    f.matrix = m;
    return f;
}

// A 3 x 3 kernel reads one column either side, so every pixel of a wide picture must equal the same
// pixel filtered in a strip of at most three columns around it: too narrow for the vector loops, it
// is worked out one pixel at a time. The widths leave every remainder of the eight- and four-pixel
// steps. A kernel with equal outer weights must also give what its nine taps give one by one.
TEST(ConvolutionFilter, WideRowsGiveThePixelAtATimeSumsBitForBit) {
    ConvolutionFilter pageSharpen = make(3, 3, std::vector<double>(9, -0.04), 1, true, true);
    pageSharpen.matrix[4] = 1.32;
    struct Kernel {
        const char* name;
        ConvolutionFilter filter;
        // True where the eight outer weights are equal; only those kernels are also compared with
        // their widened form.
        bool ring;
    };
    // The kernels divided by 1, 3, 9 and 2 differ in rounding: halves can land exactly between two
    // levels, where any difference in rounding shows. The biases push some sums towards either
    // clamp.
    const Kernel kernels[] = {
        {"page sharpen", pageSharpen, true},
        {"strong sharpen, biased", withBias(make(3, 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, true, true), 6.5),
         true},
        {"box, darkened", withBias(make(3, 3, kBox, 9, true, true), -20), true},
        {"uneven", withBias(make(3, 3, {1, -2, 3, 0, 4, -1, 1, 2, -3}, 3, true, true), 9), false},
        {"uneven, in halves", make(3, 3, {1, 0, 1, -1, 3, 0, 0, 1, -2}, 2, true, true), false},
    };
    for (const Kernel& kernel : kernels)
        for (bool clamp : {true, false})
            for (bool preserveAlpha : {true, false})
                for (int width : {1, 3, 4, 7, 8, 9, 15, 16, 17, 33}) {
                    SCOPED_TRACE(std::string(kernel.name) + (clamp ? ", edges repeat" : ", border colour") +
                                 (preserveAlpha ? ", alpha kept" : ", alpha convolved") + ", width " +
                                 std::to_string(width));
                    // Set for each combination; the border only takes part in the sums when clamp
                    // is off.
                    ConvolutionFilter f = withBorder(kernel.filter, 0x3366CC, 0.6);
                    f.clamp = clamp;
                    f.preserveAlpha = preserveAlpha;
                    // The seed depends on the width alone, so every kernel and mode sees the same
                    // picture at a given width.
                    const PixelImage src = noise(width, 5, uint32_t(width * 7919));
                    const PixelImage wide = filtered(src, f);
                    if (kernel.ring) {
                        ASSERT_EQ(pixelsOf(wide), pixelsOf(filtered(src, widened(f))));
                    }
                    for (int x = 0; x < width; ++x) {
                        // For x = 5 the strip holds columns 4 to 6 and the pixel sits at 1; for x
                        // = 0 it starts at 0 and the pixel sits at 0. A strip ends at the
                        // picture's edge only where x itself does, so edge handling agrees. Only
                        // column x - from is compared, because its neighbours in the strip may
                        // lack a real neighbour.
                        const int from = std::max(0, x - 1);
                        const PixelImage strip = filtered(columns(src, from, std::min(width - 1, x + 1)), f);
                        for (int y = 0; y < src.height(); ++y)
                            ASSERT_EQ(wide.at(x, y), strip.at(x - from, y))
                                << "at " << x << ", " << y << std::hex << ": " << wide.at(x, y) << " for "
                                << strip.at(x - from, y);
                    }
                }
}

TEST(ConvolutionFilter, DoesNotGrowTheContent) {
    // A box with a transparent border and convolved alpha could spread past the edges, yet the
    // margin must stay empty.
    EXPECT_TRUE(make(3, 3, kBox, 9, false, false).outsets() == Outsets{});
}

}  // namespace
}  // namespace rt
