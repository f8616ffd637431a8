#pragma once

#include <cstdint>
#include <vector>

#include "runtime/filters/BitmapFilter.h"

namespace rt {

// Each output pixel is the weighted sum of its neighbourhood: `matrix` holds matrixY rows of matrixX
// weights (missing ones count as 0), centred on the pixel; the sum is divided by `divisor` and
// `bias` (0..255 units) is added. It works on premultiplied channels, so transparent neighbours add
// no colour. Outside the buffer the edge pixels repeat (clamp) or `color` at `alpha` fills in.
class ConvolutionFilter : public BitmapFilter {
public:
    int matrixX = 0;
    int matrixY = 0;
    std::vector<double> matrix;
    double divisor = 1;  // 0 counts as 1
    double bias = 0;
    bool preserveAlpha = true;
    bool clamp = true;
    uint32_t color = 0;  // 0xRRGGBB
    double alpha = 0;

    Outsets outsets() const override { return {}; }
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
    bool keepsOpaquePixels() const override { return preserveAlpha; }
};

}  // namespace rt
