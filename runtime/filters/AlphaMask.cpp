#include "runtime/filters/AlphaMask.h"

#include <algorithm>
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
    auto mix = [wx, wy](uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
        const uint32_t top = topLeft * (256 - wx) + topRight * wx;
        const uint32_t bottom = bottomLeft * (256 - wx) + bottomRight * wx;
        return uint8_t((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16);
    };
    // Columns [inLo, inHi) read both neighbours inside the plane: no edge tests there.
    const int inLo = std::clamp(-ix, 0, width_), inHi = std::clamp(width_ - 1 - ix, inLo, width_);
    AlphaMask out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        uint8_t* dst = out.row(y);
        const int y0 = y + iy;
        auto nearEdge = [&](int x) {
            const int x0 = x + ix;
            dst[x] = mix(at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1));
        };
        const bool inside = y0 >= 0 && y0 + 1 < height_ && inLo < inHi;
        const int lo = inside ? inLo : width_, hi = inside ? inHi : width_;
        for (int x = 0; x < lo; ++x) nearEdge(x);
        if (inside) {
            const uint8_t *upper = row(y0) + (inLo + ix), *lower = row(y0 + 1) + (inLo + ix);
            uint8_t* out0 = dst + inLo;
            for (int i = 0; i < inHi - inLo; ++i) out0[i] = mix(upper[i], upper[i + 1], lower[i], lower[i + 1]);
        }
        for (int x = hi; x < width_; ++x) nearEdge(x);
    }
    return out;
}

}  // namespace rt
