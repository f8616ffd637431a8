/*
 * Draws an image surface through an affine matrix into a pixel buffer, by walking the output and
 * looking back into the source. Each output row maps its first pixel centre through the inverse
 * matrix, narrows its columns to those that can meet the source, clears the others and steps
 * across the rest in 16.16 fixed point. The narrowing may keep a column too many, since the bounds
 * test at each pixel has the last word. Texels outside the source read as 0, so bilinear edges
 * fade out.
 */
#include "runtime/render/AffineSampler.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>

namespace rt {

namespace {

constexpr int kShift = 16;
constexpr double kOne = 1 << kShift;

struct Source {
    const uint8_t* data;
    int width, height, stride;
    uint32_t alphaFill;  // 0xFF000000 for RGB24, whose top byte means nothing

    uint32_t at(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] | alphaFill;
    }
    // Outside the source the result is a plain 0 without `alphaFill`, so an RGB24 source fades to
    // transparent at its edges too.
    uint32_t atOrClear(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? at(x, y) : 0;
    }
};

// a + (b - a) * f / 256 on all four channels, two at a time.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    // `f` is 0..255 and the two weights sum to 256, so a channel peaks at 255 * 256 = 65280 and
    // cannot spill into its neighbour. Channels 100 and 200 with f = 64 give (100 * 192 + 200 *
    // 64) >> 8 = 125.
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    const uint32_t ag = (((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

// The columns [first, last) of a row where a + step * i lies strictly inside (lo, hi).
void narrow(double a, double step, double lo, double hi, int& first, int& last) {
    if (step == 0) {
        if (!(a > lo && a < hi)) last = first;
        return;
    }
    // With a = -2, step = 0.5, lo = -1 and hi = 4, i0 is 2 and i1 is 12, so a wide row keeps
    // columns 2 to 12.
    double i0 = (lo - a) / step, i1 = (hi - a) / step;
    if (i0 > i1) std::swap(i0, i1);
    // One column of slack each way; the per-pixel test decides the edge.
    first = std::max(first, int(std::clamp(std::floor(i0), -1.0, double(last))));
    last = std::min(last, int(std::min(double(last), std::ceil(i1) + 1)));
}

template <bool Bilinear>
void sampleRow(const Source& src, int64_t u, int64_t v, int64_t du, int64_t dv, uint32_t* row, int first,
               int last) {
    u += du * first;
    v += dv * first;
    for (int i = first; i < last; ++i, u += du, v += dv) {
        // The shift rounds down for negatives too: -0.25 is held as -16384, which gives texel -1
        // and an 8-bit fraction of 192.
        const int x = int(u >> kShift), y = int(v >> kShift);
        if constexpr (Bilinear) {
            const uint32_t fx = uint32_t(u >> (kShift - 8)) & 0xFF, fy = uint32_t(v >> (kShift - 8)) & 0xFF;
            uint32_t p00, p10, p01, p11;
            if (x >= 0 && y >= 0 && x + 1 < src.width && y + 1 < src.height) {
                const auto* r0 = reinterpret_cast<const uint32_t*>(src.data + std::ptrdiff_t(y) * src.stride) + x;
                const auto* r1 = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(r0) + src.stride);
                p00 = r0[0] | src.alphaFill;
                p10 = r0[1] | src.alphaFill;
                p01 = r1[0] | src.alphaFill;
                p11 = r1[1] | src.alphaFill;
            } else {
                p00 = src.atOrClear(x, y);
                p10 = src.atOrClear(x + 1, y);
                p01 = src.atOrClear(x, y + 1);
                p11 = src.atOrClear(x + 1, y + 1);
            }
            row[i] = lerp(lerp(p00, p10, fx), lerp(p01, p11, fx), fy);
        } else {
            row[i] = src.atOrClear(x, y);
        }
    }
}

}  // namespace

void AffineSampler::sample(cairo_surface_t* source, const Matrix& toDevice, int originX, int originY,
                           PixelBuffer& out, bool bilinear) {
    // Drawing that Cairo still holds back must reach memory before the pixels are read directly.
    cairo_surface_flush(source);
    const Source src{cairo_image_surface_get_data(source), cairo_image_surface_get_width(source),
                     cairo_image_surface_get_height(source), cairo_image_surface_get_stride(source),
                     cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0u};
    const Matrix inv = toDevice.inverted();
    // Bilinear samples sit between texel centres; nearest takes the texel under the pixel centre.
    const double texel = bilinear ? 0.5 : 0;
    // A bilinear position between -1 and 0 still takes part of its colour from texel 0.
    const double lo = bilinear ? -1 : 0;
    const int64_t du = std::llround(inv.a * kOne), dv = std::llround(inv.b * kOne);
    for (int j = 0; j < out.height; ++j) {
        // Mapping each row's start afresh keeps the rounding of `du` and `dv` from building up
        // down the image; along a row it adds at most half of 1/65536 texel per column.
        const Point start = inv.transformPoint({originX + 0.5, originY + j + 0.5});
        const double u0 = start.x - texel, v0 = start.y - texel;
        int first = 0, last = out.width;
        narrow(u0, inv.a, lo, src.width, first, last);
        narrow(v0, inv.b, lo, src.height, first, last);
        uint32_t* row = out.row(j);
        if (last <= first) {
            std::fill_n(row, out.width, 0u);
            continue;
        }
        std::fill_n(row, first, 0u);
        std::fill(row + last, row + out.width, 0u);
        const int64_t u = std::llround(u0 * kOne), v = std::llround(v0 * kOne);
        if (bilinear)
            sampleRow<true>(src, u, v, du, dv, row, first, last);
        else
            sampleRow<false>(src, u, v, du, dv, row, first, last);
    }
}

}  // namespace rt
