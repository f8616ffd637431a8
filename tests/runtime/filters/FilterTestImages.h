#pragma once

#include <cstdint>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"

namespace rt::test {

// A size x size transparent image with an opaque square of `side` pixels of `rgb` in its centre.
inline PixelImage centredSquare(int size, int side, uint32_t rgb) {
    PixelImage img(size, size);
    const int lo = (size - side) / 2;
    for (int y = lo; y < lo + side; ++y)
        for (int x = lo; x < lo + side; ++x) img.at(x, y) = 0xFF000000 | rgb;
    return img;
}

inline uint64_t totalAlpha(const PixelImage& img) {
    uint64_t sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += Argb::alpha(img.at(x, y));
    return sum;
}

// What a probed pixel shows, for an opaque blue source under a red effect.
enum class Look { Clear, Source, Effect, Blend };

inline const char* name(Look l) {
    switch (l) {
        case Look::Clear: return "clear";
        case Look::Source: return "source";
        case Look::Effect: return "effect";
        case Look::Blend: return "blend";
    }
    return "?";
}

inline Look lookOf(uint32_t p, uint32_t source) {
    if (p == source) return Look::Source;
    if (Argb::alpha(p) == 0) return Look::Clear;
    return Argb::red(p) > 0 && Argb::green(p) == 0 && Argb::blue(p) == 0 ? Look::Effect : Look::Blend;
}

}  // namespace rt::test
