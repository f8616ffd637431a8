/*
 * Inverts and composes affine transforms and bounds transformed rectangles. scale() and rotate()
 * concat the new step after what the matrix already does, so they turn and stretch its translation
 * as well.
 */
#include "runtime/geometry/Matrix.h"

#include <algorithm>
#include <cmath>

namespace rt {

// A NaN or infinite determinant counts as singular too, so inverted() never divides by one.
bool Matrix::isInvertible() const {
    double det = determinant();
    return std::isfinite(det) && det != 0;
}

Matrix Matrix::inverted() const {
    if (!isInvertible()) return {0, 0, 0, 0, 0, 0};
    double det = determinant();
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone in the inverted axes: scale 2 with tx = 6 gives ia = 0.5 and a new
    // tx of -3.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

void Matrix::scale(double sx, double sy) { *this = concat({sx, 0, 0, sy, 0, 0}); }

void Matrix::rotate(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    *this = concat({cs, sn, -sn, cs, 0, 0});
}

Matrix Matrix::createBox(double sx, double sy, double radians, double dx, double dy) {
    Matrix m(sx, 0, 0, sy, 0, 0);
    m.rotate(radians);
    m.translate(dx, dy);
    return m;
}

Rectangle Matrix::transformRect(const Rectangle& r) const {
    if (r.isEmpty()) return {};
    // A rotation or flip can make any corner the extreme one, so all four are compared.
    Point p[4] = {transformPoint({r.left(), r.top()}), transformPoint({r.right(), r.top()}),
                  transformPoint({r.left(), r.bottom()}), transformPoint({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
}

}  // namespace rt
