/*
 * Renders a glow through the shadow code, building a temporary ShadowEffect from the current
 * settings for each call.
 */
#include "runtime/filters/GlowFilter.h"

#include "runtime/filters/ShadowEffect.h"

namespace rt {

ShadowEffect GlowFilter::effect() const {
    ShadowEffect e;
    e.color = color;
    e.alpha = alpha;
    e.blurX = blurX;
    e.blurY = blurY;
    e.strength = strength;
    e.quality = quality;
    e.inner = inner;
    e.knockout = knockout;
    // `offset` and `hideObject` are left at ShadowEffect's own defaults.
    return e;
}

Outsets GlowFilter::outsets() const { return effect().outsets(); }

// `kept_` outlives the temporary effect.
void GlowFilter::apply(PixelBuffer& buf) const { effect().apply(buf, kept_); }

std::shared_ptr<BitmapFilter> GlowFilter::clone() const { return std::make_shared<GlowFilter>(*this); }

}  // namespace rt
