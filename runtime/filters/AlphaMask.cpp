#include "runtime/filters/AlphaMask.h"

#include <algorithm>
#include <cmath>

#include "runtime/filters/Argb.h"
#include "runtime/filters/VaryingSpans.h"

namespace rt {

AlphaMask AlphaMask::fromAlpha(const PixelBuffer& buf) {
    AlphaMask mask(0, 0);
    mask.takeAlpha(buf);
    return mask;
}

bool AlphaMask::takeAlpha(const PixelBuffer& buf) {
    bool changed = width_ != buf.width || height_ != buf.height;
    if (changed) *this = AlphaMask(buf.width, buf.height);
    // Compared and written in one branch-free pass: about a copy's cost, far below a blur's. The
    // width is held apart from the buffer and the rows marked unaliased, so the loop vectorises.
    const int width = buf.width;
    for (int y = 0; y < buf.height; ++y) {
        const uint32_t* __restrict src = buf.row(y);
        uint8_t* __restrict dst = row(y);
        uint8_t differs = 0;
        for (int x = 0; x < width; ++x) {
            const auto a = uint8_t(Argb::alpha(src[x]));
            differs |= uint8_t(dst[x] ^ a);
            dst[x] = a;
        }
        changed = changed || differs != 0;
    }
    return changed;
}

namespace {

// The plane moved by (dx, dy), row by row: output (x, y) samples the source at (x - dx, y - dy), the
// pixels at (x + ix, y + iy) and their right and lower neighbours, weighted in 1/256ths.
class Shift {
public:
    Shift(const AlphaMask& from, double dx, double dy) : from_(from) {
        const double sx = std::floor(-dx), sy = std::floor(-dy);
        ix_ = int(sx);
        iy_ = int(sy);
        wx_ = uint32_t(std::lround((-dx - sx) * 256));
        wy_ = uint32_t(std::lround((-dy - sy) * 256));
        // Columns [inLo, inHi) read both neighbours inside the plane: no edge tests there.
        inLo_ = std::clamp(-ix_, 0, from.width());
        inHi_ = std::clamp(from.width() - 1 - ix_, inLo_, from.width());
    }

    // Output pixels [x0, x1) of row y into dst[0, x1 - x0).
    void row(uint8_t* dst, int y, int x0, int x1) const {
        const int y0 = y + iy_;
        const bool inside = y0 >= 0 && y0 + 1 < from_.height() && inLo_ < inHi_;
        const int lo = inside ? std::clamp(inLo_, x0, x1) : x1, hi = inside ? std::clamp(inHi_, lo, x1) : x1;
        for (int x = x0; x < lo; ++x) dst[x - x0] = nearEdge(x, y0);
        if (inside) {
            const uint8_t *upper = from_.row(y0) + (lo + ix_), *lower = from_.row(y0 + 1) + (lo + ix_);
            uint8_t* out = dst + (lo - x0);
            for (int i = 0; i < hi - lo; ++i) out[i] = mix(upper[i], upper[i + 1], lower[i], lower[i + 1]);
        }
        for (int x = hi; x < x1; ++x) dst[x - x0] = nearEdge(x, y0);
    }

private:
    uint8_t mix(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) const {
        const uint32_t top = topLeft * (256 - wx_) + topRight * wx_;
        const uint32_t bottom = bottomLeft * (256 - wx_) + bottomRight * wx_;
        return uint8_t((top * (256 - wy_) + bottom * wy_ + (1u << 15)) >> 16);
    }
    uint8_t nearEdge(int x, int y0) const {
        const int x0 = x + ix_;
        return mix(from_.at(x0, y0), from_.at(x0 + 1, y0), from_.at(x0, y0 + 1), from_.at(x0 + 1, y0 + 1));
    }

    const AlphaMask& from_;
    int ix_, iy_;
    uint32_t wx_, wy_;
    int inLo_, inHi_;
};

}  // namespace

AlphaMask AlphaMask::shifted(double dx, double dy) const {
    const Shift shift(*this, dx, dy);
    AlphaMask out(width_, height_);
    for (int y = 0; y < height_; ++y) shift.row(out.row(y), y, 0, width_);
    return out;
}

AlphaMask AlphaMask::shifted(double dx, double dy, const VaryingSpans& varying) const {
    const Shift shift(*this, dx, dy);
    AlphaMask out = *this;
    for (int y = 0; y < height_; ++y)
        for (const VaryingSpans::Span& s : varying.row(y)) shift.row(out.row(y) + s.begin, y, s.begin, s.end);
    return out;
}

void AlphaMask::shiftedRow(double dx, double dy, int y, int x0, int x1, uint8_t* out) const {
    Shift(*this, dx, dy).row(out, y, x0, x1);
}

int AlphaMask::shiftReach(double d) { return int(std::ceil(std::abs(d))); }

}  // namespace rt
