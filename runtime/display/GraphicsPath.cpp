/*
 * Keeps a drawing as a list of ops beside a flat list of points, then measures it, recognises
 * simple shapes in it or replays it on cairo. A move or line uses one point, a quadratic two and a
 * cubic three, so readers walk both lists with one running index that must advance by exactly
 * those counts. A curve stores no start point; readers carry the previous end point along instead.
 */
#include "runtime/display/GraphicsPath.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace rt {

namespace {

struct ExtentsBuilder {
    GraphicsPath::Extents e;
    bool any = false;

    void add(Point p) {
        if (!any) {
            // The first point seeds the box, so the origin is not counted unless the path touches
            // it. With no points the extents stay all zero.
            e = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        e.left = std::min(e.left, p.x);
        e.top = std::min(e.top, p.y);
        e.right = std::max(e.right, p.x);
        e.bottom = std::max(e.bottom, p.y);
    }
};

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Point quadAt(Point p0, Point p1, Point p2, double t) { return lerp(lerp(p0, p1, t), lerp(p1, p2, t), t); }

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    return quadAt(lerp(p0, p1, t), lerp(p1, p2, t), lerp(p2, p3, t), t);
}

// Roots in (0, 1) of a*t^2 + b*t + c = 0.
int unitRoots(double a, double b, double c, double out[2]) {
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) out[n++] = t;
    };
    // Without a square term the equation is linear: b = -2, c = 1 gives t = 0.5. If b vanishes
    // too, there is no single root to report.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) keep(-c / b);
        return n;
    }
    double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    double s = std::sqrt(disc);
    keep((-b + s) / (2 * a));
    keep((-b - s) / (2 * a));
    return n;
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
int cubicExtremaParams(double p0, double p1, double p2, double p3, double out[2]) {
    // Coefficients of the derivative divided by 3, which leaves its roots unchanged. For 0, 1, 1,
    // 0 they are a = 0, b = -2, c = 1, so the peak is at t = 0.5, where the curve reaches 0.75.
    double a = -p0 + 3 * p1 - 3 * p2 + p3;
    double b = 2 * (p0 - 2 * p1 + p2);
    double c = p1 - p0;
    return unitRoots(a, b, c, out);
}

Point snapped(cairo_t* cr, Point p, double offset) {
    // Rounding happens in device space, so the result depends on the matrix set on `cr` at the
    // time. With offset 0.5, device 10.2 becomes round(9.7) + 0.5 = 10.5.
    cairo_user_to_device(cr, &p.x, &p.y);
    p.x = std::round(p.x - offset) + offset;
    p.y = std::round(p.y - offset) + offset;
    cairo_device_to_user(cr, &p.x, &p.y);
    return p;
}

}  // namespace

// The Move is emitted only when a segment follows, so repeated or trailing moveTo calls leave no
// points to widen the extents. Without any moveTo the subpath starts at the origin.
void GraphicsPath::ensureSubpath() {
    if (open_) return;
    ops_.push_back(Op::Move);
    points_.push_back(lastMove_);
    open_ = true;
}

void GraphicsPath::moveTo(Point p) {
    lastMove_ = p;
    open_ = false;
}

void GraphicsPath::lineTo(Point p) {
    ensureSubpath();
    ops_.push_back(Op::Line);
    points_.push_back(p);
    ++segments_;
}

void GraphicsPath::quadTo(Point control, Point p) {
    ensureSubpath();
    ops_.push_back(Op::Quad);
    points_.push_back(control);
    points_.push_back(p);
    ++segments_;
}

void GraphicsPath::cubicTo(Point c1, Point c2, Point p) {
    ensureSubpath();
    ops_.push_back(Op::Cubic);
    points_.push_back(c1);
    points_.push_back(c2);
    points_.push_back(p);
    ++segments_;
}

void GraphicsPath::clear() {
    ops_.clear();
    points_.clear();
    lastMove_ = {};
    open_ = false;
    segments_ = 0;
}

GraphicsPath::Extents GraphicsPath::extents() const {
    ExtentsBuilder b;
    size_t i = 0;
    Point current;
    for (Op op : ops_) {
        switch (op) {
            case Op::Move:
            case Op::Line:
                current = points_[i++];
                b.add(current);
                break;
            case Op::Quad: {
                Point c = points_[i], p = points_[i + 1];
                i += 2;
                for (int axis = 0; axis < 2; ++axis) {
                    double p0 = axis ? current.y : current.x, p1 = axis ? c.y : c.x, p2 = axis ? p.y : p.x;
                    double denom = p0 - 2 * p1 + p2;
                    // Evenly spaced coordinates never turn back, so the end points already bound
                    // this axis.
                    if (std::abs(denom) < 1e-12) continue;
                    // Where the derivative is zero: 0, 10, 0 gives -10 / -20 = 0.5, and the curve
                    // peaks at 5 rather than at its control value 10.
                    double t = (p0 - p1) / denom;
                    if (t > 0 && t < 1) b.add(quadAt(current, c, p, t));
                }
                b.add(p);
                current = p;
                break;
            }
            case Op::Cubic: {
                Point c1 = points_[i], c2 = points_[i + 1], p = points_[i + 2];
                i += 3;
                double ts[2];
                int n = cubicExtremaParams(current.x, c1.x, c2.x, p.x, ts);
                for (int k = 0; k < n; ++k) b.add(cubicAt(current, c1, c2, p, ts[k]));
                n = cubicExtremaParams(current.y, c1.y, c2.y, p.y, ts);
                for (int k = 0; k < n; ++k) b.add(cubicAt(current, c1, c2, p, ts[k]));
                b.add(p);
                current = p;
                break;
            }
        }
    }
    return b.e;
}

std::optional<Rectangle> GraphicsPath::asRectangle() const {
    const bool shape = ops_.size() == 5 && ops_[0] == Op::Move &&
                       std::all_of(ops_.begin() + 1, ops_.end(), [](Op op) { return op == Op::Line; });
    if (!shape || points_[4] != points_[0]) return std::nullopt;
    // Each side runs along one axis, turning at every corner.
    for (size_t i = 0; i < 4; ++i) {
        // The modulo wraps past the repeated closing point: for the last side, `c` is corner 1. A
        // zero-length side is neither horizontal nor vertical and so rejects the path.
        const Point a = points_[i], b = points_[i + 1], c = points_[(i + 2) % 4];
        const bool horizontal = a.y == b.y && a.x != b.x, vertical = a.x == b.x && a.y != b.y;
        if (!(horizontal ? b.x == c.x : vertical && b.y == c.y)) return std::nullopt;
    }
    // Taking the extents gives a positive width and height whichever corner or direction the path
    // started with.
    const Extents e = extents();
    return Rectangle{e.left, e.top, e.right - e.left, e.bottom - e.top};
}

std::optional<std::vector<Point>> GraphicsPath::asPolygon() const {
    if (ops_.empty() || ops_[0] != Op::Move ||
        !std::all_of(ops_.begin() + 1, ops_.end(), [](Op op) { return op == Op::Line; }))
        return std::nullopt;
    // A second Move fails the test above, so this is a single subpath. If it returns to its start,
    // that point appears twice.
    return points_;
}

void GraphicsPath::append(cairo_t* cr, bool closeLoops, const double* snap) const {
    auto pt = [&](size_t i) { return snap ? snapped(cr, points_[i], *snap) : points_[i]; };
    size_t i = 0;
    Point start, current;
    auto closeIfLoop = [&] {
        // The comparison uses stored points, not snapped ones, so snapping cannot turn an open
        // line into a loop. `i > 0` skips the first Move, when both points are still defaults.
        if (closeLoops && i > 0 && current == start) cairo_close_path(cr);
    };
    for (Op op : ops_) {
        switch (op) {
            case Op::Move:
                closeIfLoop();
                start = current = points_[i];
                {
                    Point p = pt(i++);
                    cairo_move_to(cr, p.x, p.y);
                }
                break;
            case Op::Line: {
                current = points_[i];
                Point p = pt(i++);
                cairo_line_to(cr, p.x, p.y);
                break;
            }
            case Op::Quad: {
                // Raised to a cubic: control points two thirds of the way to the quadratic's control.
                Point from = snap ? snapped(cr, current, *snap) : current;
                Point c = pt(i), p = pt(i + 1);
                current = points_[i + 1];
                i += 2;
                // From 0 through control 30 to 60, the cubic's controls are 20 and 40. `from` is
                // snapped like the other points so that it matches the point cairo is at.
                Point c1 = lerp(from, c, 2.0 / 3.0), c2 = lerp(p, c, 2.0 / 3.0);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
                break;
            }
            case Op::Cubic: {
                Point c1 = pt(i), c2 = pt(i + 1), p = pt(i + 2);
                current = points_[i + 2];
                i += 3;
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
                break;
            }
        }
    }
    // The last subpath has no Move after it to trigger the check.
    closeIfLoop();
}

}  // namespace rt
