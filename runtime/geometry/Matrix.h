#pragma once

#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

namespace rt {

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double pa, double pb, double pc, double pd, double ptx, double pty)
        : a(pa), b(pb), c(pc), d(pd), tx(ptx), ty(pty) {}

    Point transformPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point deltaTransformPoint(const Point& p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

    // this then `after`: the result maps p to after(this(p)).
    Matrix concat(const Matrix& after) const {
        return {a * after.a + b * after.c,      a * after.b + b * after.d,
                c * after.a + d * after.c,      c * after.b + d * after.d,
                tx * after.a + ty * after.c + after.tx, tx * after.b + ty * after.d + after.ty};
    }

    double determinant() const { return a * d - b * c; }
    bool isInvertible() const;
    // The inverse; a singular matrix inverts to one that maps everything to the origin.
    Matrix inverted() const;

    void translate(double dx, double dy) { tx += dx; ty += dy; }
    void scale(double sx, double sy);
    void rotate(double radians);
    // Box transform: scale, then rotate, then translate.
    static Matrix createBox(double sx, double sy, double radians = 0, double dx = 0, double dy = 0);

    // Bounding box of a transformed rectangle.
    Rectangle transformRect(const Rectangle& r) const;

    bool operator==(const Matrix&) const = default;
};

}  // namespace rt
