/*
 * Gathers the parts of a view that shapes touch into a list of whole-pixel rectangles that cover
 * them. The view is cut into horizontal bands, and a shape leaves up to two intervals in each band
 * it meets, each with its own top and bottom. Within a band the intervals stay sorted by left edge
 * and apart from one another, which both the merging and the final pass rely on. The result errs
 * on the large side: rounding goes outwards, and intervals that join become their common bounding
 * box.
 */
#include "runtime/render/BandRegion.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

struct Span {
    double left, right;
};

// The x-extent of the points of a convex loop with top <= y <= bottom; false when it has none.
bool xRange(const std::vector<Point>& p, double top, double bottom, Span& out) {
    bool any = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        // Each edge is cut to the strip, and its two ends there are its extremes: an edge from (0,
        // 0) to (10, 20) in the strip 5..15 gives x 2.5 and 7.5. A horizontal edge gives both its
        // end points instead, as interpolating by y would divide by zero.
        const double lo = std::max(top, std::min(a.y, b.y)), hi = std::min(bottom, std::max(a.y, b.y));
        if (lo > hi) continue;
        auto at = [&](double y) { return a.y == b.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
        const double x0 = a.y == b.y ? std::min(a.x, b.x) : at(lo), x1 = a.y == b.y ? std::max(a.x, b.x) : at(hi);
        out.left = any ? std::min({out.left, x0, x1}) : std::min(x0, x1);
        out.right = any ? std::max({out.right, x0, x1}) : std::max(x0, x1);
        any = true;
    }
    return any;
}

// The x-range that lies inside a convex loop on every row from `top` to `bottom`: its left side
// bulges outwards, so it is furthest in at one end, and so is its right side.
bool inner(const std::vector<Point>& p, double top, double bottom, Span& out) {
    Span a, b;
    // A loop that misses either end row does not span the strip and has no such range. Left sides
    // at 2 and 6 with right sides at 20 and 18 give 6..18.
    if (!xRange(p, top, top, a) || !xRange(p, bottom, bottom, b)) return false;
    out = {std::max(a.left, b.left), std::min(a.right, b.right)};
    return out.left < out.right;
}

}  // namespace

BandRegion::BandRegion(const Rectangle& view) {
    const double l = std::floor(view.left()), t = std::floor(view.top());
    view_ = {l, t, std::ceil(view.right()) - l, std::ceil(view.bottom()) - t};
    // An empty view gets no bands, and `bandsOf` then turns every shape away.
    if (!view_.isEmpty()) bands_.resize(size_t(std::ceil(view_.height / kBandHeight)));
}

double BandRegion::bandBottom(size_t band) const { return std::min(view_.bottom(), bandTop(band) + kBandHeight); }

bool BandRegion::bandsOf(double top, double bottom, size_t& first, size_t& last) const {
    top = std::max(top, view_.top());
    bottom = std::min(bottom, view_.bottom());
    if (!(bottom > top) || bands_.empty()) return false;
    first = size_t(std::floor((top - view_.y) / kBandHeight));
    // A bottom exactly on a band's edge stays out of the band below: at two whole band heights,
    // ceil(2) - 1 = 1.
    last = std::min(bands_.size() - 1, size_t(std::ceil((bottom - view_.y) / kBandHeight)) - 1);
    return first <= last;
}

void BandRegion::add(const Rectangle& r) {
    size_t first, last;
    if (r.isEmpty() || !bandsOf(r.top(), r.bottom(), first, last)) return;
    for (size_t band = first; band <= last; ++band) addSpan(band, r.left(), r.right(), r.top(), r.bottom());
}

void BandRegion::add(const ClipPolygon& polygon, double by) {
    const Rectangle b = polygon.bounds();
    size_t first, last;
    if (polygon.empty() || !bandsOf(b.top() - by, b.bottom() + by, first, last)) return;
    Span s;
    // The strip is widened by `by` before measuring, because a part of the polygon just above or
    // below the band reaches into it once grown.
    for (size_t band = first; band <= last; ++band)
        if (xRange(polygon.points(), bandTop(band) - by, bandBottom(band) + by, s))
            addSpan(band, s.left - by, s.right + by, b.top() - by, b.bottom() + by);
}

void BandRegion::addDifference(const ClipPolygon& a, const ClipPolygon& b, double by) {
    const Rectangle both = a.bounds().unionWith(b.bounds());
    size_t first, last;
    if (!bandsOf(both.top() - by, both.bottom() + by, first, last)) return;
    for (size_t band = first; band <= last; ++band) {
        const double top = bandTop(band) - by, bottom = bandBottom(band) + by;
        Span sa, sb;
        const bool inA = !a.empty() && xRange(a.points(), top, bottom, sa);
        const bool inB = !b.empty() && xRange(b.points(), top, bottom, sb);
        if (!inA && !inB) continue;
        const Span outer = !inA ? sb : !inB ? sa : Span{std::min(sa.left, sb.left), std::max(sa.right, sb.right)};
        Span ia{}, ib{};
        // The middle can be left out only where both loops span the whole widened strip. Insides
        // of 10..50 and 14..54 with `by` = 1 leave out 15..49, so 9..15 and 49..55 are added.
        // Otherwise the full outer range goes in.
        const bool deep = inA && inB && inner(a.points(), top, bottom, ia) && inner(b.points(), top, bottom, ib);
        const Span kept{std::max(ia.left, ib.left) + by, std::min(ia.right, ib.right) - by};
        const double y0 = both.top() - by, y1 = both.bottom() + by;
        if (deep && kept.left < kept.right) {
            addSpan(band, outer.left - by, kept.left, y0, y1);
            addSpan(band, kept.right, outer.right + by, y0, y1);
        } else {
            addSpan(band, outer.left - by, outer.right + by, y0, y1);
        }
    }
}

void BandRegion::addSpan(size_t band, double left, double right, double top, double bottom) {
    // Cut to the band before rounding: a span far beside the view does not fit an int.
    left = std::max(left, view_.left());
    right = std::min(right, view_.right());
    top = std::max(top, bandTop(band));
    bottom = std::min(bottom, bandBottom(band));
    // Written as negations so that a NaN bound is dropped here, before the casts to int.
    if (!(left <= right) || !(top <= bottom)) return;
    Interval n{int(std::floor(left)), int(std::ceil(right)), int(std::floor(top)), int(std::ceil(bottom))};
    if (n.left >= n.right || n.top >= n.bottom) return;
    // Intervals that overlap or touch the new one join it.
    std::vector<Interval>& intervals = bands_[band];
    // `joins` reads `n` as it grows. Stored intervals never touch each other, so taking one in
    // cannot bring `n` up against another that it did not touch before. One pass is therefore
    // enough, and the erase after it removes exactly the intervals merged.
    auto joins = [&](const Interval& i) { return i.right >= n.left && i.left <= n.right; };
    for (const Interval& i : intervals)
        if (joins(i))
            n = {std::min(n.left, i.left), std::max(n.right, i.right), std::min(n.top, i.top),
                 std::max(n.bottom, i.bottom)};
    std::erase_if(intervals, joins);
    intervals.insert(std::upper_bound(intervals.begin(), intervals.end(), n,
                                      [](const Interval& x, const Interval& y) { return x.left < y.left; }),
                     n);
}

std::vector<Rectangle> BandRegion::rectangles() const {
    std::vector<Rectangle> out = rowsOf(bands_);
    if (out.size() <= kMostRectangles) return out;
    // Many scattered intervals: each band is drawn from its first to its last.
    std::vector<std::vector<Interval>> spans;
    // An empty band keeps an empty entry, since `rowsOf` works out a band's position from its
    // index. The last interval has the furthest right edge, so 0..10 and 90..100 become 0..100.
    for (const auto& band : bands_) {
        spans.emplace_back();
        for (const Interval& i : band)
            spans.back() = {spans.back().empty()
                                ? i
                                : Interval{spans.back()[0].left, i.right, std::min(spans.back()[0].top, i.top),
                                           std::max(spans.back()[0].bottom, i.bottom)}};
    }
    return rowsOf(spans);
}

std::vector<Rectangle> BandRegion::rowsOf(const std::vector<std::vector<Interval>>& bands) const {
    std::vector<Rectangle> out;
    // Rectangles that reach down to the top of the band below, which may carry them on.
    std::vector<size_t> open, next;
    for (size_t band = 0; band < bands.size(); ++band) {
        next.clear();
        const int top = int(bandTop(band)), bottom = int(bandBottom(band));
        for (const Interval& i : bands[band]) {
            // An interval carries on a rectangle from the band above when it starts at this band's
            // top with the same sides. Those sides were made from ints, so comparing them exactly
            // works. `open` holds indexes because `out` may reallocate as it grows.
            auto same = std::find_if(open.begin(), open.end(), [&](size_t k) {
                return i.top == top && out[k].x == i.left && out[k].right() == i.right;
            });
            size_t at;
            if (same != open.end()) {
                at = *same;
                out[at].height = i.bottom - out[at].y;
            } else {
                at = out.size();
                out.push_back({double(i.left), double(i.top), double(i.right - i.left), double(i.bottom - i.top)});
            }
            if (i.bottom == bottom) next.push_back(at);
        }
        open.swap(next);
    }
    return out;
}

}  // namespace rt
