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
    auto moved = [&] {
        return alpha.shifted(o.dx, o.dy,
                             VaryingSpans::of(alpha, AlphaMask::shiftReach(o.dx), AlphaMask::shiftReach(o.dy)));
    };
    AlphaMask mask = o.dx != 0 || o.dy != 0 ? moved() : alpha;
    BoxBlur::blur(mask, s.blurX, s.blurY, s.quality);
    return mask;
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
