/*
 * Clips and fills convex polygons given in device pixels, writing straight into the pixels of a
 * cairo ARGB32 image. Loose points become a polygon through convex() or convexWithin(), which drop
 * needless corners and answer nullopt for a shape they cannot take; an empty polygon is a valid
 * answer and draws nothing. paint() then walks the rows of each clip rectangle, takes coverage
 * spans from PolygonCoverage, removes the pixels that hidden polygons cover whole, and hands the
 * rest to blendRow(). It returns false before touching a pixel when the cairo state does not suit
 * it, so the caller is still free to draw another way, for instance through clip().
 */
#include "runtime/paint/ClipPolygon.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <numbers>

#include "runtime/paint/DeviceRaster.h"
#include "runtime/paint/Pixels.h"
#include "runtime/paint/PolygonCoverage.h"
#include "runtime/paint/SpanBlend.h"

namespace rt {

namespace {

// Bounds held to 2^28 either way differ by at most 2^29, so the widths and sums taken from them
// fit an int.
constexpr double kFar = 1 << 28;
// More corners than this are left to Cairo: each row of the filler visits every side.
constexpr size_t kMostCorners = 64;

// Twice the signed area of the triangle o, a, b; the sign tells on which side of the line o to a
// the point b lies. With o (0, 0), a (1, 0) and b (0, 1) it is +1.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for a loop such as (0, 0), (1, 0), (1, 1), (0, 1), whose terms add up to
// 2 and give 1. The callers use only the sign, to learn which way a loop winds.
double signedArea(const std::vector<Point>& p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// The loop `points` cut by each side of the convex loop `by` in turn (Sutherland and Hodgman). A
// concave loop may come out as pieces joined along the sides of `by`.
std::vector<Point> cutBy(const std::vector<Point>& points, const std::vector<Point>& by) {
    // Multiplying by this makes the inner side of each line positive, so `by` may wind either way.
    const double orientation = signedArea(by) > 0 ? 1 : -1;
    std::vector<Point> out = points, in;
    const size_t n = by.size();
    for (size_t i = 0; i < n && !out.empty(); ++i) {
        const Point a = by[i], b = by[(i + 1) % n];
        // Points on the line count as inside, so a loop that shares a side with `by` keeps that
        // side.
        auto inside = [&](Point p) { return cross(a, b, p) * orientation >= 0; };
        auto crossing = [&](Point p, Point q) {
            const double dp = cross(a, b, p), dq = cross(a, b, q);
            // Called only for ends on different sides, so dp and dq differ and the division holds:
            // dp = 3, dq = -1 gives t = 0.75.
            const double t = dp / (dp - dq);
            return Point{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        };
        in.swap(out);
        out.clear();
        for (size_t j = 0; j < in.size(); ++j) {
            const Point p = in[j], q = in[(j + 1) % in.size()];
            const bool pIn = inside(p), qIn = inside(q);
            // The kept point goes out before the crossing that follows it, which keeps the corners
            // in loop order.
            if (pIn) out.push_back(p);
            if (pIn != qIn) out.push_back(crossing(p, q));
        }
    }
    return out;
}

// The points without repeats (the loop closes by itself) and without points on a straight run.
std::vector<Point> corners(const std::vector<Point>& points) {
    std::vector<Point> out;
    for (const Point& p : points)
        if (out.empty() || p != out.back()) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    for (size_t i = 0; out.size() >= 3 && i < out.size();) {
        const Point prev = out[(i + out.size() - 1) % out.size()], next = out[(i + 1) % out.size()];
        // Also true of a spike that runs out and straight back, such as (0, 0), (2, 0), (1, 0).
        if (std::abs(cross(prev, out[i], next)) < 1e-9) {
            out.erase(out.begin() + std::ptrdiff_t(i));
            // Removing a point gives its neighbours new neighbours, so a corner already passed may
            // now lie on a straight run; the scan starts over. Points all on one line end up as
            // fewer than three, which convex() takes as empty.
            i = 0;
        } else {
            ++i;
        }
    }
    return out;
}

// Boxes that do not meet give a width or height of zero or less (x 0..4 with x 6..8 gives width
// -2), so the result needs an empty() test before use.
DeviceRaster::Box intersect(const DeviceRaster::Box& a, const DeviceRaster::Box& b) {
    const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const int r = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return {l, t, r - l, bottom - t};
}

// The device pixels of cr's target image, or nullopt when it is not an ARGB32 image at whole pixels.
struct Target {
    PixelBuffer pixels;
    int offsetX, offsetY;  // a device pixel plus this is the image pixel
};

std::optional<Target> imageTarget(cairo_t* cr) {
    // Within a pushed group, drawing goes to the group's surface rather than the context's first
    // one.
    cairo_surface_t* s = cairo_get_group_target(cr);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    double sx, sy, ox, oy;
    cairo_surface_get_device_scale(s, &sx, &sy);
    cairo_surface_get_device_offset(s, &ox, &oy);
    // A scale or a fractional offset would put device pixels between image pixels, where one
    // integer offset could not map them.
    if (sx != 1 || sy != 1 || ox != std::floor(ox) || oy != std::floor(oy)) return std::nullopt;
    return Target{Pixels::of(s), int(ox), int(oy)};
}

void blendRow(const Target& target, const ClipPolygon::Source& source, uint8_t alpha, int y,
              const std::vector<PolygonCoverage::Span>& spans) {
    if (spans.empty()) return;
    // Biased so that device columns index it directly: with offsetX = -10, device column 12 is
    // image column 2.
    uint32_t* dst = target.pixels.row(y + target.offsetY) + target.offsetX;
    if (!source.pixels.data && !source.rows) {
        const uint32_t color = SpanBlend::scale(source.color, alpha);
        for (const auto& span : spans) SpanBlend::solid(dst + span.x, color, span.width, span.cover, span.constant);
        return;
    }
    if (source.rows) {
        // Pixels are computed only for each run of touching spans, into memory that stays hot.
        thread_local std::vector<uint32_t> made;
        for (size_t first = 0, last; first < spans.size(); first = last) {
            // Spans at x 2 width 3 and x 5 width 4 touch, so they share one call for 7 pixels from
            // x 2.
            for (last = first + 1; last < spans.size() && spans[last].x == spans[last - 1].x + spans[last - 1].width;)
                ++last;
            const int x = spans[first].x, width = spans[last - 1].x + spans[last - 1].width - x;
            // Grows and never shrinks, so later rows seldom allocate.
            if (made.size() < size_t(width)) made.resize(size_t(width));
            source.rows(x, y, width, made.data());
            for (size_t i = first; i < last; ++i)
                SpanBlend::image(dst + spans[i].x, made.data() + (spans[i].x - x), spans[i].width, spans[i].cover,
                                 spans[i].constant, alpha, source.alphaFill);
        }
        return;
    }
    // The source's x and y are the device position of its first pixel. paint() has already limited
    // the spans to the source's box, so neither the row nor the columns are checked here.
    const uint32_t* src = source.pixels.row(y - source.y);
    for (const auto& span : spans) {
        uint32_t* to = dst + span.x;
        const uint32_t* from = src + (span.x - source.x);
        if (source.under || source.over)
            SpanBlend::imageBetween(to, from, span.width, span.cover, span.constant, alpha, source.alphaFill,
                                    source.under, source.over);
        else
            SpanBlend::image(to, from, span.width, span.cover, span.constant, alpha, source.alphaFill);
    }
}

// Removes the pixels [from, to) from the spans.
void cut(std::vector<PolygonCoverage::Span>& spans, int from, int to) {
    // Swapped with the caller's vector at the end, so the storage of both is used again on the
    // next call.
    thread_local std::vector<PolygonCoverage::Span> kept;
    kept.clear();
    for (const auto& span : spans) {
        const int end = span.x + span.width;
        if (end <= from || span.x >= to) {
            kept.push_back(span);
            continue;
        }
        // A span over 2..10 with 4..7 removed leaves 2..4 and 7..10. The right piece moves its
        // cover pointer on by 5 to stay in step with its pixels; a null cover stays null and only
        // the constant carries over.
        if (span.x < from) kept.push_back({span.x, from - span.x, span.cover, span.constant});
        if (end > to)
            kept.push_back({to, end - to, span.cover ? span.cover + (to - span.x) : nullptr, span.constant});
    }
    spans.swap(kept);
}

// A horizontal line's crossing of a convex polygon, or false when it misses.
bool chord(const std::vector<Point>& p, double y, double& left, double& right) {
    bool any = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        // Skips only sides wholly above or below the line. A side that just touches it counts, so
        // a line through a corner or along a flat side still gives a crossing.
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) continue;
        // A level side reached here lies on the line itself: it adds its whole extent, and the
        // slope formula would divide by zero.
        const double x = a.y == b.y ? std::min(a.x, b.x) : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        const double x2 = a.y == b.y ? std::max(a.x, b.x) : x;
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x2) : x2;
        any = true;
    }
    return any;
}

}  // namespace

// Gives nullopt for non-finite points, too many corners or a shape that is not convex, but an
// empty polygon when the points enclose nothing.
std::optional<ClipPolygon> ClipPolygon::convex(const std::vector<Point>& points) {
    for (const Point& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    std::vector<Point> c = corners(points);
    if (c.size() < 3) return ClipPolygon{};
    if (c.size() > kMostCorners) return std::nullopt;
    // Every turn the same way, and once around in all: a loop that winds twice is no convex shape.
    const bool left = cross(c[0], c[1], c[2]) > 0;
    double turning = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()], d = c[(i + 2) % c.size()];
        const double turn = cross(a, b, d);
        // corners() has left no straight turns, so the sign of each turn is definite.
        if ((turn > 0) != left) return std::nullopt;
        const double dot = (b.x - a.x) * (d.x - b.x) + (b.y - a.y) * (d.y - b.y);
        // The signed angle between two consecutive sides. A square adds four quarter turns to 2
        // pi; a five-pointed star drawn in one stroke turns the same way throughout but adds up to
        // 4 pi, and is refused below.
        turning += std::atan2(turn, dot);
    }
    if (std::abs(std::abs(turning) - 2 * std::numbers::pi) > 1e-6) return std::nullopt;
    return ClipPolygon{std::move(c)};
}

Rectangle ClipPolygon::bounds() const {
    if (empty()) return {};
    const auto [left, right] =
        std::minmax_element(points_.begin(), points_.end(), [](Point a, Point b) { return a.x < b.x; });
    const auto [top, bottom] =
        std::minmax_element(points_.begin(), points_.end(), [](Point a, Point b) { return a.y < b.y; });
    return {left->x, top->y, right->x - left->x, bottom->y - top->y};
}

// Cuts this polygon by each side of the other in turn (Sutherland and Hodgman).
ClipPolygon ClipPolygon::intersection(const ClipPolygon& other) const {
    if (empty() || other.empty()) return {};
    // Cutting one convex shape by another leaves a convex shape, so this skips the checks of
    // convex().
    return ClipPolygon{corners(cutBy(points_, other.points_))};
}

// The outline may be concave outside the box; only the part within has to be convex. Points are
// tested for finiteness first because the cut would turn infinities into NaN.
std::optional<ClipPolygon> ClipPolygon::convexWithin(const std::vector<Point>& points, const Rectangle& box) {
    for (const Point& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    if (box.isEmpty()) return ClipPolygon{};
    const std::vector<Point> cut =
        cutBy(points, {{box.left(), box.top()}, {box.right(), box.top()}, {box.right(), box.bottom()},
                       {box.left(), box.bottom()}});
    // Pieces that the box parts come out joined along its sides, which no convex loop passes.
    return convex(cut);
}

// Each side's line moved inwards, and the corners where consecutive lines meet.
ClipPolygon ClipPolygon::inset(double distance) const {
    if (empty()) return {};
    const double orientation = signedArea(points_) > 0 ? 1 : -1;
    const size_t n = points_.size();
    struct Line {
        Point p, d;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < n; ++i) {
        const Point a = points_[i], b = points_[(i + 1) % n];
        const double length = Point::distance(a, b);
        // Unit normal pointing inwards for either winding: the side (0, 0) to (10, 0) of a square
        // with positive area gets (0, 1).
        const Point normal{-(b.y - a.y) / length * orientation, (b.x - a.x) / length * orientation};
        lines.push_back({{a.x + normal.x * distance, a.y + normal.y * distance}, b - a});
    }
    std::vector<Point> corners;
    for (size_t i = 0; i < n; ++i) {
        // The lines of sides i - 1 and i meet at corner i, so the new corners keep the old order.
        const Line& l = lines[(i + n - 1) % n];
        const Line& m = lines[i];
        const double det = l.d.x * m.d.y - l.d.y * m.d.x;
        // For a square of side 10 moved in by 1, the first corner has det = 100 and t = 0.9, which
        // runs from (1, 10) along (0, -10) to (1, 1). Consecutive sides are never parallel once
        // straight runs are gone, so det is not zero.
        const double t = ((m.p.x - l.p.x) * m.d.y - (m.p.y - l.p.y) * m.d.x) / det;
        corners.push_back({l.p.x + l.d.x * t, l.p.y + l.d.y * t});
    }
    // Sides shorter than twice the distance turn the loop inside out: then nothing is left.
    const auto shrunk = convex(corners);
    if (!shrunk || shrunk->empty() || (signedArea(shrunk->points_) > 0) != (orientation > 0)) return {};
    return *shrunk;
}

// A convex outline's leftmost edge bulges outwards, so over a row it is furthest in at the row's
// top or bottom line; so is the rightmost.
bool ClipPolygon::inside(int y, int& from, int& to) const {
    double l0, r0, l1, r1;
    if (empty() || !chord(points_, y, l0, r0) || !chord(points_, y + 1, l1, r1)) return false;
    // Rounded inwards so that only whole pixels count: left crossings 2.3 and 3.1 with right ones
    // 9.7 and 9.2 give columns 4 up to but not including 9.
    const double l = std::ceil(std::max(l0, l1)), r = std::floor(std::min(r0, r1));
    // Written as a negation so that NaN fails too; the limits keep the conversions to int in
    // range.
    if (!(r > l) || std::abs(l) > 1e9 || std::abs(r) > 1e9) return false;
    from = int(l);
    to = int(r);
    return true;
}

void ClipPolygon::clip(cairo_t* cr) const {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    // The points are device pixels already, so the caller's matrix must not apply to them.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const Point& p : points_) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    // An empty polygon has to clip everything away, which a rectangle without area does.
    if (empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // Rule and matrix are put back by hand, since cairo_restore() would undo the clip as well. The
    // caller's current path is lost.
    cairo_set_fill_rule(cr, rule);
    cairo_set_matrix(cr, &saved);
}

bool ClipPolygon::paint(cairo_t* cr, const Source& source, double alpha,
                        const std::vector<ClipPolygon>* hidden) const {
    // The blending here knows only antialiased OVER; other states are left to the caller.
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    const auto target = imageTarget(cr);
    if (!target) return false;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // Cairo reports clip rectangles in user space, so the identity matrix makes them device
    // pixels.
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_set_matrix(cr, &saved);
    // Fails when the clip is not made of plain rectangles, for example after clipping to a slanted
    // shape.
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    // Rounds to nearest: 0.5 becomes 128. An alpha that rounds to 0 draws nothing, yet the call
    // still returns true.
    const uint8_t a = uint8_t(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
    // Far-off corners are held to a range that whole pixels of any target fit in.
    const Rectangle b = bounds();
    auto pixel = [](double v) { return int(std::clamp(v, -kFar, kFar)); };
    const int l = pixel(std::floor(b.left())), t = pixel(std::floor(b.top()));
    DeviceRaster::Box limit{l, t, pixel(std::ceil(b.right())) - l, pixel(std::ceil(b.bottom())) - t};
    // The target's own box in device pixels, as image pixel 0 is device pixel -offset. This keeps
    // blendRow() from writing outside the image.
    limit = intersect(limit, {-target->offsetX, -target->offsetY, target->pixels.width, target->pixels.height});
    if (source.pixels.data)
        limit = intersect(limit, {source.x, source.y, source.pixels.width, source.pixels.height});
    if (source.rows) limit = intersect(limit, source.area);
    bool drew = false;
    for (int i = 0; i < clip->num_rectangles && !empty() && a > 0 && !limit.empty(); ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const DeviceRaster::Box box = intersect(limit, {int(r.x), int(r.y), int(r.width), int(r.height)});
        if (box.empty()) continue;
        PolygonCoverage coverage(points_, box);
        std::vector<PolygonCoverage::Span> shown;
        for (int y = box.y; y < box.y + box.height; ++y) {
            const auto& spans = coverage.row(y);
            if (!hidden || hidden->empty()) {
                blendRow(*target, source, a, y, spans);
                continue;
            }
            // Copied because cut() changes the list, while the original belongs to the coverage.
            shown = spans;
            int from, to;
            // Only pixels wholly inside a hidden polygon are dropped. Those on its edge are still
            // painted, as whatever covers it there shows part of what lies beneath.
            for (const ClipPolygon& h : *hidden)
                if (h.inside(y, from, to)) cut(shown, from, to);
            blendRow(*target, source, a, y, shown);
        }
        drew = true;
    }
    cairo_rectangle_list_destroy(clip);
    // The pixels were written without cairo's knowledge, so it has to be told to drop anything it
    // has cached of them.
    if (drew) cairo_surface_mark_dirty(cairo_get_group_target(cr));
    return true;
}

}  // namespace rt
