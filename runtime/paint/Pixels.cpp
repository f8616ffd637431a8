/*
 * Converts pixels between premultiplied and plain ARGB and recolours Cairo surfaces in place. A
 * colour transform is defined on unpremultiplied channels, so each pixel is unpremultiplied, sent
 * through four lookup tables and premultiplied again. The tables are built once per call, which
 * leaves no floating point work in the pixel loop.
 */
#include "runtime/paint/Pixels.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "runtime/filters/Argb.h"

namespace rt {

namespace {

uint32_t channel(double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); }

// A lookup of c * multiplier + offset for every channel value.
struct ChannelMap {
    // With multiplier 0.5 and offset 10, entry 200 holds 110; results outside 0..255 are clamped.
    uint8_t out[256];
    ChannelMap(double multiplier, double offset) {
        for (int c = 0; c < 256; ++c) out[c] = uint8_t(channel(c * multiplier + offset));
    }
};

}  // namespace

uint32_t Pixels::premultiply(uint32_t argb) { return Argb::premultiply(argb & 0xFFFFFF, Argb::alpha(argb)); }

uint32_t Pixels::unpremultiply(uint32_t p) {
    const uint32_t a = Argb::alpha(p);
    if (a == 0) return 0;
    if (a == 255) return p;
    // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives 16384 / 128 = 128. The cap catches a
    // channel larger than its alpha, which would overflow its byte.
    auto un = [a](uint32_t c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return Argb::pack(a, un(Argb::red(p)), un(Argb::green(p)), un(Argb::blue(p)));
}

void Pixels::applyColorTransform(cairo_surface_t* surface, const ColorTransform& ct) {
    // Mapping gives CPU access to any kind of surface; the unmap at the end writes the changes
    // back and must run for skipped formats too.
    cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
    if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
        const ChannelMap r(ct.redMultiplier, ct.redOffset), g(ct.greenMultiplier, ct.greenOffset),
            b(ct.blueMultiplier, ct.blueOffset), a(ct.alphaMultiplier, ct.alphaOffset);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < w; ++x) {
                // Fully transparent pixels stay so, whatever the offsets.
                if (row[x] == 0) continue;
                const uint32_t u = unpremultiply(row[x]);
                row[x] = premultiply(Argb::pack(a.out[Argb::alpha(u)], r.out[Argb::red(u)], g.out[Argb::green(u)],
                                                b.out[Argb::blue(u)]));
            }
        }
        cairo_surface_mark_dirty(image);
    }
    cairo_surface_unmap_image(surface, image);
}

PixelBuffer Pixels::of(cairo_surface_t* image) {
    // Finishes pending drawing before the memory is read directly. The pointer belongs to the
    // surface, which must outlive its use, and code that writes through it must mark the surface
    // dirty.
    cairo_surface_flush(image);
    return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)), cairo_image_surface_get_width(image),
            cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image)};
}

}  // namespace rt
