/*
 * Stores a corner and a size and derives the far edges on demand, so changing x moves the right
 * edge with it. Unions and intersections are worked out on edges, then turned back into a size.
 */
#pragma once

#include <algorithm>

#include "runtime/geometry/Point.h"

namespace rt {

// An axis-aligned rectangle; an empty one (width or height <= 0) unions as nothing.
struct Rectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Rectangle() = default;
    Rectangle(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // Written as negated comparisons so that a NaN size counts as empty.
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    // Left and top edges belong to the rectangle, right and bottom don't: of two rectangles side
    // by side, only one holds a point on the shared edge.
    bool contains(double px, double py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    bool contains(const Point& p) const { return contains(p.x, p.y); }

    Rectangle unionWith(const Rectangle& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }

    Rectangle intersection(const Rectangle& o) const {
        double l = std::max(x, o.x), t = std::max(y, o.y);
        double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        // Rectangles that merely touch, such as 0..10 and 10..20, share nothing.
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }

    bool intersects(const Rectangle& o) const { return !intersection(o).isEmpty(); }

    bool operator==(const Rectangle&) const = default;
};

}  // namespace rt
