#include "runtime/filters/BevelFilter.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "runtime/filters/BoxBlur.h"
#include "runtime/filters/EffectComposite.h"
#include "runtime/filters/FilterOffset.h"

namespace rt {

Outsets BevelFilter::outsets() const {
    if (type == Type::Inner) return {};
    const FilterOffset o = FilterOffset::polar(distance, angle);
    return BoxBlur::outsets(blurX, blurY, quality) + o.outsets() + (-o).outsets();
}

BevelFilter::Edges BevelFilter::edgesOf(const AlphaMask& alpha, const CoverageSettings& s) {
    const FilterOffset o = s.offset;
    VaryingSpans varying = VaryingSpans::of(alpha, BoxBlur::reach(s.blurX, s.quality) + AlphaMask::shiftReach(o.dx),
                                            BoxBlur::reach(s.blurY, s.quality) + AlphaMask::shiftReach(o.dy));
    const AlphaMask blurred = BoxBlur::blurred(alpha, s.blurX, s.blurY, s.quality, varying);
    // The edge facing the light is where the outline, seen from `distance` further along the shadow
    // direction, is more covered than seen from `distance` back towards the light.
    AlphaMask ahead = blurred.shifted(-o.dx, -o.dy, varying), behind = blurred.shifted(o.dx, o.dy, varying);
    return {std::move(ahead), std::move(behind), std::move(varying)};
}

void BevelFilter::apply(PixelBuffer& buf) const {
    const Edges& edges = kept_.planesFor(buf, {FilterOffset::polar(distance, angle), blurX, blurY, quality}, edgesOf);
    const AlphaMask &ahead = edges.ahead, &behind = edges.behind;

    // Index 255 + (ahead - behind): above 255 lights up, below it falls into shadow.
    std::array<uint32_t, 511> pixelFor;
    for (int d = -255; d <= 255; ++d) {
        const bool lit = d > 0;
        pixelFor[std::size_t(d + 255)] =
            Argb::premultiply(lit ? highlightColor : shadowColor,
                              EffectComposite::effectAlpha(std::abs(d), strength, lit ? highlightAlpha : shadowAlpha));
    }

    using C = EffectComposite;
    const C::Placement placement =
        type == Type::Inner ? C::Placement::Atop : type == Type::Outer ? C::Placement::Under : C::Placement::Over;
    C::apply(buf, edges.varying, placement, knockout ? C::Source::Knockout : C::Source::Keep, [&](int x, int y) {
        return pixelFor[std::size_t(255 + ahead.row(y)[x] - behind.row(y)[x])];
    });
}

std::shared_ptr<BitmapFilter> BevelFilter::clone() const { return std::make_shared<BevelFilter>(*this); }

}  // namespace rt
