#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/geometry/Matrix.h"

namespace rt {

enum class GradientType { Linear, Radial };
enum class SpreadMethod { Pad, Reflect, Repeat };

// A gradient in the unit gradient square (-819.2..819.2 on both axes) placed by `matrix`.
// Linear runs along x across the square; radial fills the circle of radius 819.2 about the centre,
// its focal point at focalPointRatio * 819.2 along x (-1..1).
struct Gradient {
    static constexpr double kHalfSize = 819.2;

    GradientType type = GradientType::Linear;
    std::vector<uint32_t> colors;  // 0xRRGGBB
    std::vector<double> alphas;    // 0..1
    std::vector<int> ratios;       // 0..255 along the gradient
    Matrix matrix;
    SpreadMethod spread = SpreadMethod::Pad;
    double focalPointRatio = 0;

    // Number of usable stops: colours, alphas and ratios taken together.
    size_t stopCount() const { return std::min(colors.size(), std::min(alphas.size(), ratios.size())); }
    // The focal point ratio, kept just inside the circle where the gradient is still defined.
    double focal() const { return std::clamp(focalPointRatio, -0.99, 0.99); }
};

}  // namespace rt
