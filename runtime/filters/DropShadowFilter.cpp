/*
 * Each call packs the current settings into a temporary ShadowEffect, so the reported margins and
 * the drawing follow the same values.
 */
#include "runtime/filters/DropShadowFilter.h"

#include "runtime/filters/ShadowEffect.h"

namespace rt {

ShadowEffect DropShadowFilter::effect() const {
    ShadowEffect e;
    e.color = color;
    e.alpha = alpha;
    e.blurX = blurX;
    e.blurY = blurY;
    e.strength = strength;
    e.quality = quality;
    e.inner = inner;
    e.knockout = knockout;
    e.hideObject = hideObject;
    // With the defaults, 4 pixels at 45 degrees give about (2.83, 2.83), right and down.
    e.offset = FilterOffset::polar(distance, angle);
    return e;
}

Outsets DropShadowFilter::outsets() const { return effect().outsets(); }

void DropShadowFilter::apply(PixelBuffer& buf) const { effect().apply(buf, kept_); }

std::shared_ptr<BitmapFilter> DropShadowFilter::clone() const { return std::make_shared<DropShadowFilter>(*this); }

}  // namespace rt
