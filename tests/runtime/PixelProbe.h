/*
 * Reads single pixels from Cairo image surfaces and compares them with a tolerance, so that tests
 * can state expected colours as plain unpremultiplied values. Surface owns a Cairo surface for the
 * length of a test and passes its reads to probe.
 */
#pragma once

#include <cairo.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "runtime/paint/Pixels.h"

// Pixel probes on Cairo image surfaces, in unpremultiplied 0xAARRGGBB.
namespace rt::test {

inline uint32_t probe(cairo_surface_t* s, int x, int y) {
    // Pending drawing has to reach the memory before it is read.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
    // The top byte of an RGB24 pixel is undefined in Cairo, so it is replaced by full opacity.
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) return 0xFF000000 | p;
    return Pixels::unpremultiply(p);
}

// Every channel within `tolerance`; fully transparent pixels compare as 0 whatever their colour.
inline ::testing::AssertionResult pixelNear(uint32_t actual, uint32_t expected, int tolerance = 2) {
    if ((actual >> 24) == 0 && (expected >> 24) == 0) return ::testing::AssertionSuccess();
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        // Channels are compared one by one, so 0xFF100000 and 0xFF120000 pass at tolerance 2.
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X, expected 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// An ARGB32 surface that frees itself.
class Surface {
public:
    Surface(int w, int h) : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() { cairo_surface_destroy(s_); }
    // A copy would destroy the same surface twice.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_surface_t* get() const { return s_; }
    uint32_t at(int x, int y) const { return probe(s_, x, y); }

private:
    cairo_surface_t* s_;
};

}  // namespace rt::test
