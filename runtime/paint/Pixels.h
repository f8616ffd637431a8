#pragma once

#include <cstdint>

#include "runtime/filters/PixelBuffer.h"
#include "runtime/paint/ColorTransform.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

// Conversions between the API's unpremultiplied 0xAARRGGBB and Cairo's premultiplied pixels.
struct Pixels {
    static uint32_t premultiply(uint32_t argb);
    // Rounds to nearest; a fully transparent pixel gives 0.
    static uint32_t unpremultiply(uint32_t premultiplied);
    // Applies `ct` to every pixel of an ARGB32 surface on unpremultiplied values; transparent pixels stay so.
    static void applyColorTransform(cairo_surface_t* surface, const ColorTransform& ct);
    // The pixels of an image surface (flushed), for reading.
    static PixelBuffer of(cairo_surface_t* image);
};

}  // namespace rt
