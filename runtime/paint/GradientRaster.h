#pragma once

#include <array>
#include <cstdint>

#include "runtime/paint/Gradient.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

// Evaluates a gradient at device pixels from a colour table; Pixman computes rotated gradients
// several times slower.
class GradientRaster {
public:
    // `g` faded by `alpha`; `toDevice` maps the gradient square to device pixels and must be invertible.
    GradientRaster(const Gradient& g, double alpha, const Matrix& toDevice);

    // Fills `out`, whose pixel (0, 0) is device pixel (originX, originY).
    void fill(int originX, int originY, PixelBuffer& out) const;

    static constexpr int kRampSize = 1024;

private:
    std::array<uint32_t, kRampSize> ramp_{};  // premultiplied colours from the start to the end
    bool noStops_;
    GradientType type_;
    SpreadMethod spread_;
    double focal_;
    Matrix inverse_;
};

}  // namespace rt
