#include "runtime/paint/ClipPolygon.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <numbers>

#include "runtime/paint/DeviceRaster.h"
#include "runtime/paint/PolygonCoverage.h"
#include "runtime/paint/SpanBlend.h"

namespace rt {

namespace {

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double signedArea(const std::vector<Point>& p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// The points without repeats (the loop closes by itself) and without points on a straight run.
std::vector<Point> corners(const std::vector<Point>& points) {
    std::vector<Point> out;
    for (const Point& p : points)
        if (out.empty() || p != out.back()) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    for (size_t i = 0; out.size() >= 3 && i < out.size();) {
        const Point prev = out[(i + out.size() - 1) % out.size()], next = out[(i + 1) % out.size()];
        if (std::abs(cross(prev, out[i], next)) < 1e-9) {
            out.erase(out.begin() + std::ptrdiff_t(i));
            i = 0;
        } else {
            ++i;
        }
    }
    return out;
}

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
    cairo_surface_t* s = cairo_get_group_target(cr);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    double sx, sy, ox, oy;
    cairo_surface_get_device_scale(s, &sx, &sy);
    cairo_surface_get_device_offset(s, &ox, &oy);
    if (sx != 1 || sy != 1 || ox != std::floor(ox) || oy != std::floor(oy)) return std::nullopt;
    cairo_surface_flush(s);
    return Target{{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)), cairo_image_surface_get_width(s),
                   cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)},
                  int(ox), int(oy)};
}

void blendRow(const Target& target, const ClipPolygon::Source& source, uint8_t alpha, int y,
              const std::vector<PolygonCoverage::Span>& spans) {
    if (spans.empty()) return;
    uint32_t* dst = target.pixels.row(y + target.offsetY) + target.offsetX;
    if (!source.pixels.data && !source.rows) {
        const uint32_t color = SpanBlend::scale(source.color, alpha);
        for (const auto& span : spans) SpanBlend::solid(dst + span.x, color, span.width, span.cover, span.constant);
        return;
    }
    const uint32_t* src;
    int srcX;
    if (source.rows) {
        // Only the pixels between the row's first and last span are computed, into memory that stays hot.
        thread_local std::vector<uint32_t> made;
        srcX = spans.front().x;
        const int width = spans.back().x + spans.back().width - srcX;
        if (made.size() < size_t(width)) made.resize(size_t(width));
        source.rows(srcX, y, width, made.data());
        src = made.data();
    } else {
        src = source.pixels.row(y - source.y);
        srcX = source.x;
    }
    for (const auto& span : spans)
        SpanBlend::image(dst + span.x, src + (span.x - srcX), span.width, span.cover, span.constant, alpha,
                         source.alphaFill);
}

}  // namespace

std::optional<ClipPolygon> ClipPolygon::convex(const std::vector<Point>& points) {
    for (const Point& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    std::vector<Point> c = corners(points);
    if (c.size() < 3) return ClipPolygon{};
    // Every turn the same way, and once around in all: a loop that winds twice is no convex shape.
    const bool left = cross(c[0], c[1], c[2]) > 0;
    double turning = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()], d = c[(i + 2) % c.size()];
        const double turn = cross(a, b, d);
        if ((turn > 0) != left) return std::nullopt;
        const double dot = (b.x - a.x) * (d.x - b.x) + (b.y - a.y) * (d.y - b.y);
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
    const double orientation = signedArea(other.points_) > 0 ? 1 : -1;
    std::vector<Point> out = points_, in;
    const size_t n = other.points_.size();
    for (size_t i = 0; i < n && !out.empty(); ++i) {
        const Point a = other.points_[i], b = other.points_[(i + 1) % n];
        auto inside = [&](Point p) { return cross(a, b, p) * orientation >= 0; };
        auto crossing = [&](Point p, Point q) {
            const double dp = cross(a, b, p), dq = cross(a, b, q);
            const double t = dp / (dp - dq);
            return Point{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        };
        in.swap(out);
        out.clear();
        for (size_t j = 0; j < in.size(); ++j) {
            const Point p = in[j], q = in[(j + 1) % in.size()];
            const bool pIn = inside(p), qIn = inside(q);
            if (pIn) out.push_back(p);
            if (pIn != qIn) out.push_back(crossing(p, q));
        }
    }
    return ClipPolygon{corners(out)};
}

void ClipPolygon::clip(cairo_t* cr) const {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const Point& p : points_) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    if (empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, rule);
    cairo_set_matrix(cr, &saved);
}

bool ClipPolygon::paint(cairo_t* cr, const Source& source, double alpha) const {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    const auto target = imageTarget(cr);
    if (!target) return false;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_set_matrix(cr, &saved);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    const uint8_t a = uint8_t(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
    const Rectangle b = bounds();
    const int l = int(std::floor(b.left())), t = int(std::floor(b.top()));
    DeviceRaster::Box limit{l, t, int(std::ceil(b.right())) - l, int(std::ceil(b.bottom())) - t};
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
        for (int y = box.y; y < box.y + box.height; ++y) blendRow(*target, source, a, y, coverage.row(y));
        drew = true;
    }
    cairo_rectangle_list_destroy(clip);
    if (drew) cairo_surface_mark_dirty(cairo_get_group_target(cr));
    return true;
}

}  // namespace rt
