#pragma once

#include <cstdint>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/filters/CoverageMemo.h"

namespace rt {

struct ShadowEffect;

// The content's blurred silhouette moved by `distance` pixels towards `angle` degrees (0 = right,
// 90 = down), behind the content or (inner) inside it.
class DropShadowFilter : public BitmapFilter {
public:
    double distance = 4;
    double angle = 45;
    uint32_t color = 0;  // 0xRRGGBB
    double alpha = 1;
    double blurX = 4;
    double blurY = 4;
    double strength = 1;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;

    Outsets outsets() const override;
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;

private:
    ShadowEffect effect() const;

    mutable CoverageMemo<AlphaMask> kept_;
};

}  // namespace rt
