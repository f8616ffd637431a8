#include "runtime/filters/ShadowEffect.h"

#include <array>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/BoxBlur.h"
#include "runtime/filters/EffectComposite.h"

namespace rt {

Outsets ShadowEffect::outsets() const {
    if (inner) return {};
    return BoxBlur::outsets(blurX, blurY, quality) + offset.outsets();
}

void ShadowEffect::apply(PixelBuffer& buf) const {
    AlphaMask mask = AlphaMask::fromAlpha(buf);
    if (offset.dx != 0 || offset.dy != 0) mask = mask.shifted(offset.dx, offset.dy);
    BoxBlur::blur(mask, blurX, blurY, quality);

    // An inner effect grows from the edges inwards: it is made of the blurred uncovered area.
    std::array<uint32_t, 256> pixelFor;
    for (uint32_t m = 0; m < 256; ++m)
        pixelFor[m] = Argb::premultiply(color, EffectComposite::effectAlpha(inner ? 255 - m : m, strength, alpha));

    using C = EffectComposite;
    const C::Source source = knockout ? C::Source::Knockout : hideObject ? C::Source::Hide : C::Source::Keep;
    C::apply(buf, inner ? C::Placement::Atop : C::Placement::Under, source,
             [&](int x, int y) { return pixelFor[mask.row(y)[x]]; });
}

}  // namespace rt
