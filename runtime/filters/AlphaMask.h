#pragma once

#include <cstdint>
#include <vector>

#include "runtime/filters/PixelBuffer.h"

namespace rt {

class VaryingSpans;

// An 8-bit coverage plane, one byte per pixel; pixels outside it read as 0.
class AlphaMask {
public:
    AlphaMask(int width, int height)
        : width_(width), height_(height), bytes_(std::size_t(width) * std::size_t(height)) {}

    static AlphaMask fromAlpha(const PixelBuffer& buf);
    // Takes the buffer's alpha channel as the plane, resized to it; false when the plane already held it.
    bool takeAlpha(const PixelBuffer& buf);

    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* row(int y) { return bytes_.data() + std::size_t(y) * std::size_t(width_); }
    const uint8_t* row(int y) const { return bytes_.data() + std::size_t(y) * std::size_t(width_); }
    uint8_t at(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_ ? row(y)[x] : 0; }

    // The plane moved by (dx, dy) pixels, sampled bilinearly so fractional offsets move smoothly.
    AlphaMask shifted(double dx, double dy) const;
    // The same where `varying` says this plane may vary within shiftReach(dx), shiftReach(dy) of a
    // pixel; every other pixel keeps its value.
    AlphaMask shifted(double dx, double dy, const VaryingSpans& varying) const;
    // Pixels [x0, x1) of row y of shifted(dx, dy), into out[0, x1 - x0).
    void shiftedRow(double dx, double dy, int y, int x0, int x1, uint8_t* out) const;
    // How far from a pixel, along one axis, a shift by `d` reads (taps of weight 0 aside).
    static int shiftReach(double d);

private:
    int width_;
    int height_;
    std::vector<uint8_t> bytes_;
};

}  // namespace rt
