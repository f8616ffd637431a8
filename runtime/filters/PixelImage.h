/*
 * Owns the memory that code working on a PixelBuffer draws into: view() lends the vector's storage
 * without copying it.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/filters/PixelBuffer.h"

namespace rt {

// An owning block of premultiplied ARGB32 pixels with tightly packed rows.
class PixelImage {
public:
    PixelImage(int width, int height, uint32_t fill = 0)
        : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t& at(int x, int y) { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
    uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

    // The stride is in bytes at four a pixel, so a 10 pixel wide image gives 40. The view must not
    // outlive the image.
    PixelBuffer view() { return {pixels_.data(), width_, height_, width_ * 4}; }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace rt
