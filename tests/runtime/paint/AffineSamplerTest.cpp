/*
 * Holds AffineSampler::sample to a slow model of the same arithmetic, bit for bit. Each table
 * entry gives an image size, a transform and a block of device pixels; the test fills an image
 * from a seed, samples it, and compares the result with reference(). It then repeats this for
 * single-row runs inside the block. Since no tolerance is allowed, any change to the rounding in
 * the sampler must be made in reference() and lerp() too.
 */
#include "runtime/paint/AffineSampler.h"

#include <cairo.h>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace rt {
namespace {

// One texel in 16.16 fixed point.
constexpr double kOne = 1 << 16;

// Random bytes in every channel; RGB24's top byte is random too, which the sampler must ignore.
struct Image {
    cairo_surface_t* s;
    Image(int w, int h, bool opaque, uint32_t seed)
        : s(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h)) {
        uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Unsigned arithmetic wraps, so a seed gives the same image in each run and a
                // failure can be repeated.
                seed = seed * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after short periods; folding higher bits
                // into them varies the low channel as well. The stride counts bytes, hence the
                // offset on the byte pointer before the cast.
                reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] = seed ^ (seed >> 13);
            }
        // Cairo must be told about pixels written behind its back.
        cairo_surface_mark_dirty(s);
    }
    ~Image() { cairo_surface_destroy(s); }
    // The destructor releases the surface, so a copy would release it twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    uint32_t atOrClear(int x, int y) const {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        // Texels inside an RGB24 image read as opaque, but those outside stay 0, so even an opaque
        // image fades out at its edges when bilinear.
        const uint32_t fill = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0u;
        const uint8_t* data = cairo_image_surface_get_data(s);
        return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s))[x] |
               fill;
    }
};

// a + (b - a) * f / 128 rounded down, per channel.
uint32_t lerp(uint32_t a, uint32_t b, int f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
        // The shift rounds down for falling values too: from 10 to 5 with f = 64 it is -320 >> 7 =
        // -3, giving 7. With f from 0 to 127 the result stays between ca and cb, so it cannot
        // spill into the next channel.
        out |= uint32_t(ca + ((cb - ca) * f >> 7)) << shift;
    }
    return out;
}

// One pixel at a time from the definition: each row starts at the pixel centre's source point in
// 16.16 fixed point and steps by the inverse's first column; texels outside the image are clear.
std::vector<uint32_t> reference(const Image& img, const Matrix& toDevice, int ox, int oy, int w, int h,
                                bool bilinear) {
    const Matrix inv = toDevice.inverted();
    // Texel centres lie at halves. Source x 3.0 becomes 2.5: texel 2 is the left one and the
    // weight is a half, an even mix of texels 2 and 3.
    const double texel = bilinear ? 0.5 : 0;
    // The step is rounded once and then added up along the row, so its rounding error grows with
    // the distance from the row's start.
    const int64_t du = std::llround(inv.a * kOne), dv = std::llround(inv.b * kOne);
    std::vector<uint32_t> out;
    for (int j = 0; j < h; ++j) {
        const Point start = inv.transformPoint({ox + 0.5, oy + j + 0.5});
        int64_t u = std::llround((start.x - texel) * kOne), v = std::llround((start.y - texel) * kOne);
        for (int i = 0; i < w; ++i, u += du, v += dv) {
            // The shift rounds towards minus infinity: -0.25 is -16384 and gives -1, a clear
            // texel, where truncation would wrongly give 0.
            const int x = int(u >> 16), y = int(v >> 16);
            if (!bilinear) {
                out.push_back(img.atOrClear(x, y));
                continue;
            }
            // The top seven bits of the fraction, as lerp() expects: 0.5 gives 64, and -0.25 gives
            // 96, three quarters of the way from texel -1 to 0.
            const int fx = int(u >> 9 & 0x7F), fy = int(v >> 9 & 0x7F);
            // Columns are blended first, then the two results across. Each blend rounds down, so
            // the other order could differ in the last bit.
            const uint32_t left = lerp(img.atOrClear(x, y), img.atOrClear(x, y + 1), fy);
            const uint32_t right = lerp(img.atOrClear(x + 1, y), img.atOrClear(x + 1, y + 1), fy);
            out.push_back(lerp(left, right, fx));
        }
    }
    return out;
}

// Empty when all pixels agree, which is what the test asserts. `want` must be at least as long as
// `got`, and `w` turns an index into column and row.
std::string where(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
    for (size_t k = 0; k < got.size(); ++k)
        if (got[k] != want[k]) {
            char text[96];
            std::snprintf(text, sizeof text, "first difference at (%d, %d): %08x, want %08x", int(k % size_t(w)),
                          int(k / size_t(w)), got[k], want[k]);
            return text;
        }
    return "";
}

// Offsets keep nearest samples off the image's top and left edges, where an upright axis and a
// turned one round a centre that lands exactly on the edge differently.
struct Case {
    // Also becomes the test's name, so names must stay distinct once other characters turn into
    // underscores.
    const char* name;
    int srcW, srcH;
    // Must be invertible, as reference() maps device pixels back to the image.
    Matrix toDevice;
    int ox, oy, w, h;  // the device pixels sampled
};

Matrix turned(double degrees, double scale, double dx, double dy) {
    return Matrix::createBox(scale, scale, degrees * M_PI / 180, dx, dy);
}

const Case kCases[] = {
    {"sub-pixel shift", 37, 29, Matrix(1, 0, 0, 1, 0.3, 0.7), -2, -2, 42, 34},
    {"whole-pixel shift off the left", 37, 29, Matrix(1, 0, 0, 1, -5, 3), -1, 0, 40, 33},
    {"scaled up", 13, 9, Matrix(2.7, 0, 0, 2.7, 1.25, 0.55), -3, -3, 41, 30},
    {"scaled down", 200, 150, Matrix(0.37, 0, 0, 0.41, 2.5, 1.53), 0, 0, 80, 66},
    {"page flap", 300, 450, turned(20, 1, 160.25, -50.5), 0, -60, 330, 480},
    {"turned the other way", 120, 90, turned(-33, 1.3, 10, 60.5), -5, -5, 190, 180},
    {"quarter turn", 50, 70, turned(90, 1, 70.5, 0.25), -2, -2, 75, 55},
    {"half turn", 50, 70, turned(180, 1, 50.47, 70.45), -2, -2, 55, 75},
    {"mirrored", 64, 48, Matrix(-1.1, 0, 0, 1, 70.3, 0.6), -1, -1, 75, 52},
    {"sheared", 64, 48, Matrix(1, 0.2, 0.6, 1, 3.1, -4.2), -2, -6, 100, 70},
    {"one texel", 1, 1, Matrix(6, 0, 0, 6, 2.3, 2.1), 0, 0, 12, 12},
    {"two texels wide", 2, 5, turned(12, 3.5, 4.4, 1.1), 0, 0, 20, 24},
    {"narrow outputs", 40, 40, turned(7, 1, 2.5, 0.5), 3, 3, 5, 40},
    {"far inside a large image", 700, 500, turned(3, 0.9, -100.3, -80.7), 0, 0, 333, 257},
    {"scaled far down and turned", 900, 700, turned(25, 0.12, 40.3, 12.6), 0, 0, 145, 140},
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AffineSamplerTest : public ::testing::TestWithParam<Case> {};

// Every vector width and every edge path must give exactly what the definition gives, for whole
// blocks and for one-row runs at every start and width a clip hands out.
TEST_P(AffineSamplerTest, MatchesTheDefinitionBitForBit) {
    const Case& c = GetParam();
    for (bool opaque : {false, true})
        for (bool bilinear : {true, false})
            for (uint32_t seed : {1u, 77u}) {
                const Image img(c.srcW, c.srcH, opaque, seed);
                SCOPED_TRACE(std::string(opaque ? "RGB24" : "ARGB32") + (bilinear ? " bilinear" : " nearest") +
                             " seed " + std::to_string(seed));
                // A preset value makes a pixel that the sampler leaves unwritten show up; clear
                // pixels have to be written as 0.
                std::vector<uint32_t> got(size_t(c.w) * size_t(c.h), 0xDEADBEEF);
                PixelBuffer out{got.data(), c.w, c.h, c.w * 4};
                AffineSampler::sample(img.s, c.toDevice, c.ox, c.oy, out, bilinear);
                const std::vector<uint32_t> want = reference(img, c.toDevice, c.ox, c.oy, c.w, c.h, bilinear);
                ASSERT_EQ(where(got, want, c.w), "");

                for (int j = 0; j < c.h; j += 3)
                    for (int x0 = 0; x0 < c.w; x0 += 7) {
                        // Stays within 1 and the columns left: in a block 42 wide, column 35 and
                        // row 3 give 1 + 178 % 7 = 4.
                        const int width = 1 + (x0 * 5 + j) % (c.w - x0);
                        std::vector<uint32_t> run(size_t(width), 0xDEADBEEF);
                        PixelBuffer one{run.data(), width, 1, width * 4};
                        AffineSampler::sample(img.s, c.toDevice, c.ox + x0, c.oy + j, one, bilinear);
                        // Computed afresh, not cut from `want`: a run rounds its own starting
                        // point, while the block reaches that column by adding rounded steps.
                        const std::vector<uint32_t> expect =
                            reference(img, c.toDevice, c.ox + x0, c.oy + j, width, 1, bilinear);
                        ASSERT_EQ(where(run, expect, width), "") << "run at column " << x0 << ", row " << j;
                    }
            }
}

INSTANTIATE_TEST_SUITE_P(Transforms, AffineSamplerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names allow no spaces or hyphens, so "sub-pixel shift" becomes
                             // sub_pixel_shift. The cast keeps isalnum defined for negative chars.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
}  // namespace rt
