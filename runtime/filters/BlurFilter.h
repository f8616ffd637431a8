#pragma once

#include "runtime/filters/BitmapFilter.h"

namespace rt {

// Blurs all channels with a box of blurX by blurY pixels, repeated `quality` times.
class BlurFilter : public BitmapFilter {
public:
    double blurX = 4;
    double blurY = 4;
    int quality = 1;

    Outsets outsets() const override;
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
};

}  // namespace rt
