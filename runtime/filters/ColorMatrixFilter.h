#pragma once

#include <array>

#include "runtime/filters/BitmapFilter.h"

namespace rt {

// A 4x5 matrix on unpremultiplied colour: each row gives R', G', B', A' from R, G, B, A (0..255)
// plus an offset in 0..255 units in its fifth column.
class ColorMatrixFilter : public BitmapFilter {
public:
    std::array<double, 20> matrix = {1, 0, 0, 0, 0,  //
                                     0, 1, 0, 0, 0,  //
                                     0, 0, 1, 0, 0,  //
                                     0, 0, 0, 1, 0};

    Outsets outsets() const override { return {}; }
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
};

}  // namespace rt
