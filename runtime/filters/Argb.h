#pragma once

#include <cstdint>

namespace rt {

// Channel access and arithmetic on packed 0xAARRGGBB pixels.
struct Argb {
    static constexpr uint32_t alpha(uint32_t p) { return p >> 24; }
    static constexpr uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
    static constexpr uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
    static constexpr uint32_t blue(uint32_t p) { return p & 0xFF; }
    static constexpr uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
        return (a << 24) | (r << 16) | (g << 8) | b;
    }

    // v / 255 rounded to nearest, exact for v <= 255 * 255 + 127.
    static constexpr uint32_t div255(uint32_t v) {
        v += 128;
        return (v + (v >> 8)) >> 8;
    }

    // The premultiplied pixel of colour `rgb` (0xRRGGBB) at coverage `a` (0..255).
    static constexpr uint32_t premultiply(uint32_t rgb, uint32_t a) {
        return pack(a, div255(red(rgb) * a), div255(green(rgb) * a), div255(blue(rgb) * a));
    }
};

}  // namespace rt
