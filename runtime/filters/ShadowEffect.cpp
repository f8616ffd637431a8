#include "runtime/filters/ShadowEffect.h"

#include <array>

#include "runtime/filters/BoxBlur.h"
#include "runtime/filters/EffectComposite.h"
#include "runtime/filters/VaryingSpans.h"

namespace rt {

Outsets ShadowEffect::outsets() const {
    if (inner) return {};
    return BoxBlur::outsets(blurX, blurY, quality) + offset.outsets();
}

AlphaMask ShadowEffect::coverageOf(const AlphaMask& alpha, const CoverageSettings& s) {
    const FilterOffset o = s.offset;
    // Where the alpha is constant over the shift and the blur, both leave it as it is.
    const VaryingSpans varying =
        VaryingSpans::of(alpha, BoxBlur::reach(s.blurX, s.quality) + AlphaMask::shiftReach(o.dx),
                         BoxBlur::reach(s.blurY, s.quality) + AlphaMask::shiftReach(o.dy));
    if (o.dx == 0 && o.dy == 0) return BoxBlur::blurred(alpha, s.blurX, s.blurY, s.quality, varying);
    return BoxBlur::blurred(alpha.shifted(o.dx, o.dy, varying), s.blurX, s.blurY, s.quality, varying);
}

void ShadowEffect::apply(PixelBuffer& buf, CoverageMemo<AlphaMask>& kept) const {
    const AlphaMask& mask = kept.planesFor(buf, {offset, blurX, blurY, quality}, coverageOf);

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
