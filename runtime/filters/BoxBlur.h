#pragma once

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/Outsets.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

class VaryingSpans;

// Separable box blur with running sums, so its cost does not grow with the box size. blurX and blurY
// are the box widths in pixels (fractions weight the two end taps; below 1 leaves that axis alone;
// capped at 255); quality is the number of passes (0..15; 3 comes close to a Gaussian). Pixels
// outside the buffer count as transparent.
class BoxBlur {
public:
    // All four channels of premultiplied pixels.
    static void blur(PixelBuffer& buf, double blurX, double blurY, int quality);
    // Only where the plane varies within the blur's reach: an opaque page costs about its rim.
    static void blur(AlphaMask& mask, double blurX, double blurY, int quality);
    // A blurred copy of `mask`, worked out only within `varying`, which holds every pixel of `mask`
    // whose neighbourhood of the blur's reach holds more than one value (and may hold more).
    static AlphaMask blurred(const AlphaMask& mask, double blurX, double blurY, int quality,
                             const VaryingSpans& varying);

    // Pixels the blur spreads past the content on each side of one axis.
    static int reach(double boxWidth, int quality);
    static Outsets outsets(double blurX, double blurY, int quality);
};

}  // namespace rt
