#pragma once

#include "runtime/geometry/Matrix.h"
#include "runtime/filters/PixelBuffer.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

// Resamples an image through an affine transform into device pixels. Outside the image counts as
// transparent, so bilinear edges fade over one pixel as they do in Cairo.
class AffineSampler {
public:
    // Fills `out`, whose pixel (0, 0) is device pixel (originX, originY), from `source` (ARGB32 or RGB24)
    // placed by `toDevice` (source pixels to device pixels).
    static void sample(cairo_surface_t* source, const Matrix& toDevice, int originX, int originY, PixelBuffer& out,
                       bool bilinear);
};

}  // namespace rt
