#pragma once

#include "runtime/paint/Gradient.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

// Evaluates a gradient at device pixels from a colour table; Pixman computes rotated gradients
// several times slower.
class GradientRaster {
public:
    // Fills `out`, whose pixel (0, 0) is device pixel (originX, originY), with `g` faded by `alpha`;
    // `toDevice` maps the gradient square to device pixels and must be invertible.
    static void fill(const Gradient& g, double alpha, const Matrix& toDevice, int originX, int originY,
                     PixelBuffer& out);
};

}  // namespace rt
