/*
 * Turns the buffer's alpha into a signed lift per pixel and paints it as highlight or shadow.
 * edgesOf() blurs the alpha, samples it on both sides of each pixel and stores the differences
 * only on the spans where they can be non-zero. apply() gets those edges through kept_, maps each
 * lift to a ready-made pixel and composites over the same spans.
 */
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
    // Room on both sides, since the blurred outline is sampled along the offset and against it.
    return BoxBlur::outsets(blurX, blurY, quality) + o.outsets() + (-o).outsets();
}

BevelFilter::Edges BevelFilter::edgesOf(const AlphaMask& alpha, const CoverageSettings& s) {
    const FilterOffset o = s.offset;
    // The margins add up: blurX 4 at quality 1 reaches 2 pixels and a dx of 2.8 another 3, so a
    // pixel counts as varying when the alpha changes within 5 columns.
    VaryingSpans varying = VaryingSpans::of(alpha, BoxBlur::reach(s.blurX, s.quality) + AlphaMask::shiftReach(o.dx),
                                            BoxBlur::reach(s.blurY, s.quality) + AlphaMask::shiftReach(o.dy));
    const AlphaMask blurred = BoxBlur::blurred(alpha, s.blurX, s.blurY, s.quality, varying);
    // The edge facing the light is where the outline, seen from `distance` further along the shadow
    // direction, is more covered than seen from `distance` back towards the light.
    Edges edges{std::move(varying), {}, {}};
    edges.lift.reserve(std::size_t(edges.varying.area()));
    edges.rowStarts.reserve(std::size_t(edges.varying.height()) + 1);
    std::vector<uint8_t> ahead, behind;
    for (int y = 0; y < edges.varying.height(); ++y) {
        edges.rowStarts.push_back(int64_t(edges.lift.size()));
        for (const VaryingSpans::Span& span : edges.varying.row(y)) {
            const std::size_t n = std::size_t(span.end - span.begin);
            ahead.resize(n);
            behind.resize(n);
            // Shifting by -o samples the plane at (x + o.dx, y + o.dy), further towards the shadow
            // side.
            blurred.shiftedRow(-o.dx, -o.dy, y, span.begin, span.end, ahead.data());
            blurred.shiftedRow(o.dx, o.dy, y, span.begin, span.end, behind.data());
            for (std::size_t i = 0; i < n; ++i) edges.lift.push_back(int16_t(ahead[i] - behind[i]));
        }
    }
    // One closing entry, so row y's lifts lie in [rowStarts[y], rowStarts[y + 1]), an empty range
    // for a row without spans.
    edges.rowStarts.push_back(int64_t(edges.lift.size()));
    return edges;
}

// The lift at (x, y), which must lie on the edges' spans; reads along a row find their span at once.
class BevelFilter::LiftReader {
public:
    explicit LiftReader(const Edges& edges) : edges_(edges) {}

    int at(int x, int y) {
        if (y != y_ || x < span_.begin || x >= span_.end) find(x, y);
        return edges_.lift[std::size_t(base_ + (x - span_.begin))];
    }

private:
    // Walks the row from its start, adding up the spans it passes. With spans [2, 5) and [9, 12)
    // and a row start of 100, x = 10 leaves base_ at 103, and at() reads index 104.
    void find(int x, int y) {
        y_ = y;
        base_ = edges_.rowStarts[std::size_t(y)];
        for (const VaryingSpans::Span& span : edges_.varying.row(y)) {
            span_ = span;
            if (x < span.end) return;
            base_ += span.end - span.begin;
        }
    }

    const Edges& edges_;
    int y_ = -1;
    VaryingSpans::Span span_{0, 0};
    int64_t base_ = 0;
};

void BevelFilter::apply(PixelBuffer& buf) const {
    // The edges depend on the alpha and these settings alone; colours, strength, type and knockout
    // must stay out of edgesOf().
    const Edges& edges = kept_.planesFor(buf, {FilterOffset::polar(distance, angle), blurX, blurY, quality}, edgesOf);
    LiftReader lift(edges);

    // Index 255 + (ahead - behind): above 255 lights up, below it falls into shadow.
    std::array<uint32_t, 511> pixelFor;
    // Only 511 lifts are possible, so each pixel costs a lookup instead of a premultiply.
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
        return pixelFor[std::size_t(255 + lift.at(x, y))];
    });
}

std::shared_ptr<BitmapFilter> BevelFilter::clone() const { return std::make_shared<BevelFilter>(*this); }

}  // namespace rt
