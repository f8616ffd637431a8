#include "runtime/paint/PolygonCoverage.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

uint8_t coverOf(double sum) { return uint8_t(std::min(1.0, std::abs(sum)) * 255 + 0.5); }

}  // namespace

PolygonCoverage::PolygonCoverage(const std::vector<Point>& polygon, const DeviceRaster::Box& box) : box_(box) {
    if (box.empty()) return;
    for (size_t i = 0; i < polygon.size(); ++i) addEdge(polygon[i], polygon[(i + 1) % polygon.size()]);
    area_.assign(size_t(box.width) + 2, 0);
    cover_.assign(size_t(box.width) + 2, 0);
}

// An edge is cut where it leaves the box sideways and pressed onto the box's side there: what lies
// left of the box then adds its full height to every pixel of the row, as it would have.
void PolygonCoverage::addEdge(Point a, Point b) {
    if (!(a.y != b.y) || !std::isfinite(a.x + a.y + b.x + b.y)) return;
    const double left = box_.x, right = double(box_.x) + box_.width;
    double cuts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double side : {left, right}) {
        const double t = (side - a.x) / (b.x - a.x);
        if (t > 0 && t < 1) cuts[n++] = t;
    }
    if (n == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
    cuts[n++] = 1;
    for (int i = 0; i + 1 < n; ++i) {
        auto at = [&](double t) {
            return Point{std::clamp(a.x + (b.x - a.x) * t, left, right) - left, a.y + (b.y - a.y) * t - box_.y};
        };
        Point p = at(cuts[i]), q = at(cuts[i + 1]);
        if (p.y == q.y) continue;
        const double dir = q.y > p.y ? 1 : -1;
        if (dir < 0) std::swap(p, q);
        edges_.push_back({p.x, p.y, q.x, q.y, dir, (q.x - p.x) / (q.y - p.y)});
    }
}

// Adds a straight piece of edge that crosses the row from x `xa` to `xb` over `height`, cell by cell:
// each cell gets the part of its own pixel right of the piece, the next cell the rest.
void PolygonCoverage::accumulate(double xa, double xb, double height, double dir) {
    if (xa > xb) std::swap(xa, xb);
    if (std::isnan(xa) || std::isnan(xb)) return;
    // Interpolation may stray past the box's sides by a rounding error; no cell lies there.
    xa = std::clamp(xa, 0.0, double(box_.width));
    xb = std::clamp(xb, 0.0, double(box_.width));
    const int firstCell = int(xa);  // xa >= 0
    if (xb < firstCell + 1) {
        // Within one pixel, as steep edges mostly are.
        const double mid = (xa + xb) / 2 - firstCell;
        area_[size_t(firstCell)] += dir * height * (1 - mid);
        area_[size_t(firstCell) + 1] += dir * height * mid;
        touched_.emplace_back(firstCell, firstCell + 1);
        return;
    }
    const double perX = xb - xa > 1e-9 ? height / (xb - xa) : 0;
    double x = xa;
    do {
        const int cell = int(std::floor(x));
        const double end = std::min(xb, double(cell) + 1);
        const double h = perX > 0 ? (end - x) * perX : height;
        const double mid = (x + end) / 2 - cell;
        area_[size_t(cell)] += dir * h * (1 - mid);
        area_[size_t(cell) + 1] += dir * h * mid;
        x = end;
    } while (x < xb);
    touched_.emplace_back(int(std::floor(xa)), int(std::floor(xb)) + 1);
}

const std::vector<PolygonCoverage::Span>& PolygonCoverage::row(int y) {
    spans_.clear();
    touched_.clear();
    const double top = y - box_.y, bottom = top + 1;
    for (const Edge& e : edges_) {
        if (e.y1 <= top || e.y0 >= bottom) continue;
        const double t0 = std::max(e.y0, top), t1 = std::min(e.y1, bottom);
        accumulate(e.x0 + (t0 - e.y0) * e.slope, e.x0 + (t1 - e.y0) * e.slope, t1 - t0, e.dir);
    }
    // A handful of entries: an insertion sort.
    for (size_t i = 1; i < touched_.size(); ++i)
        for (size_t j = i; j > 0 && touched_[j] < touched_[j - 1]; --j) std::swap(touched_[j], touched_[j - 1]);
    double sum = 0;
    int cursor = 0;
    const int width = box_.width;
    for (size_t i = 0; i < touched_.size();) {
        const int first = touched_[i].first;
        int last = touched_[i].second;
        for (++i; i < touched_.size() && touched_[i].first <= last; ++i) last = std::max(last, touched_[i].second);
        const uint8_t between = coverOf(sum);
        if (first > cursor && between > 0) spans_.push_back({box_.x + cursor, first - cursor, nullptr, between});
        for (int c = first; c <= last; ++c) {
            sum += area_[size_t(c)];
            area_[size_t(c)] = 0;
            cover_[size_t(c)] = coverOf(sum);
        }
        const int shown = std::min(last, width - 1) - first + 1;
        if (shown > 0) spans_.push_back({box_.x + first, shown, cover_.data() + first, 0});
        cursor = last + 1;
    }
    return spans_;
}

}  // namespace rt
