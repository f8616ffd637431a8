#pragma once

#include <cstdint>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/filters/CoverageMemo.h"

namespace rt {

struct ShadowEffect;

// A coloured halo from the blurred outline of the content, behind it or (inner) inside its edges.
class GlowFilter : public BitmapFilter {
public:
    uint32_t color = 0xFF0000;  // 0xRRGGBB
    double alpha = 1;
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int quality = 1;
    bool inner = false;
    bool knockout = false;

    Outsets outsets() const override;
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;

private:
    ShadowEffect effect() const;

    mutable CoverageMemo<AlphaMask> kept_;
};

}  // namespace rt
