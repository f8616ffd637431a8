#include "runtime/filters/AlphaMask.h"

#include <cmath>

#include "runtime/filters/Argb.h"

namespace rt {

AlphaMask AlphaMask::fromAlpha(const PixelBuffer& buf) {
    AlphaMask mask(0, 0);
    mask.takeAlpha(buf);
    return mask;
}

bool AlphaMask::takeAlpha(const PixelBuffer& buf) {
    bool changed = width_ != buf.width || height_ != buf.height;
    if (changed) *this = AlphaMask(buf.width, buf.height);
    // Compared and written in one branch-free pass: about a copy's cost, far below a blur's.
    for (int y = 0; y < buf.height; ++y) {
        const uint32_t* src = buf.row(y);
        uint8_t* dst = row(y);
        uint8_t differs = 0;
        for (int x = 0; x < buf.width; ++x) {
            const auto a = uint8_t(Argb::alpha(src[x]));
            differs |= uint8_t(dst[x] ^ a);
            dst[x] = a;
        }
        changed = changed || differs != 0;
    }
    return changed;
}

AlphaMask AlphaMask::shifted(double dx, double dy) const {
    // Output (x, y) samples the source at (x - dx, y - dy): the pixels at (x + ix, y + iy) and their
    // right and lower neighbours, weighted in 1/256ths.
    const double sx = std::floor(-dx), sy = std::floor(-dy);
    const int ix = int(sx), iy = int(sy);
    const uint32_t wx = uint32_t(std::lround((-dx - sx) * 256)), wy = uint32_t(std::lround((-dy - sy) * 256));
    AlphaMask out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        uint8_t* dst = out.row(y);
        const int y0 = y + iy;
        for (int x = 0; x < width_; ++x) {
            const int x0 = x + ix;
            const uint32_t top = at(x0, y0) * (256 - wx) + at(x0 + 1, y0) * wx;
            const uint32_t bottom = at(x0, y0 + 1) * (256 - wx) + at(x0 + 1, y0 + 1) * wx;
            dst[x] = uint8_t((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16);
        }
    }
    return out;
}

}  // namespace rt
