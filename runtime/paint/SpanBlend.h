#pragma once

#include <cstdint>
#include <optional>

namespace rt {

// Composites premultiplied ARGB32 runs over a row of the target through per-pixel coverage, with
// the same 8-bit sums as Pixman's OVER (SSE2 four pixels at a time, a scalar path of the same sums).
class SpanBlend {
public:
    // dst = s + dst * (1 - alpha(s)) with s = src * cover * alpha / 255^2, per pixel. `cover` has
    // one value per pixel, or is nullptr for `constant`; `alphaFill` is ORed into each source pixel
    // (0xFF000000 for RGB24 sources, whose top byte means nothing).
    static void image(uint32_t* dst, const uint32_t* src, int n, const uint8_t* cover, uint8_t constant,
                      uint8_t alpha, uint32_t alphaFill);
    // The same with one source colour for every pixel.
    static void solid(uint32_t* dst, uint32_t color, int n, const uint8_t* cover, uint8_t constant);
    // solid(dst, *under, ...), image(dst, src, ...) and solid(dst, *over, ...) with the same coverage,
    // each colour when given, in one pass. With an opaque `under` the target is only written where
    // the coverage is full.
    static void imageBetween(uint32_t* dst, const uint32_t* src, int n, const uint8_t* cover, uint8_t constant,
                             uint8_t alpha, uint32_t alphaFill, std::optional<uint32_t> under,
                             std::optional<uint32_t> over);

    // x * m / 255, rounded as Pixman rounds; x and m in 0..255.
    static uint32_t mul(uint32_t x, uint32_t m) { return ((x * m + 128) * 257) >> 16; }
    // All four channels of `p` times m / 255.
    static uint32_t scale(uint32_t p, uint32_t m) {
        return mul(p >> 24, m) << 24 | mul((p >> 16) & 0xFF, m) << 16 | mul((p >> 8) & 0xFF, m) << 8 | mul(p & 0xFF, m);
    }
};

}  // namespace rt
