#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

typedef struct _cairo cairo_t;

namespace rt {

// The segments of one fill or one line of a Graphics, in shape coordinates.
class GraphicsPath {
public:
    // Starts a new subpath at `p`.
    void moveTo(Point p);
    // Segments continue the current subpath (or start one at the last moveTo point).
    void lineTo(Point p);
    void quadTo(Point control, Point p);
    void cubicTo(Point c1, Point c2, Point p);
    void clear();

    // True until a segment is added.
    bool empty() const { return segments_ == 0; }
    // The exact extents of the segments (curves at their extrema), as left, top, right, bottom.
    struct Extents {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    Extents extents() const;
    // The rectangle when the path is one axis-aligned rectangle, as drawRect makes it.
    std::optional<Rectangle> asRectangle() const;
    // The corners when the path is one loop of straight segments (closed or not).
    std::optional<std::vector<Point>> asPolygon() const;

    // Replays the path on `cr` (appending to its current path). `closeLoops` closes each subpath
    // that ends where it starts, so a line around a shape gets a join rather than two caps.
    // `snap` rounds every point to the device pixel grid (offset 0.5 for odd-width lines).
    void append(cairo_t* cr, bool closeLoops = false, const double* snap = nullptr) const;

private:
    enum class Op : uint8_t { Move, Line, Quad, Cubic };
    void ensureSubpath();

    std::vector<Op> ops_;
    std::vector<Point> points_;
    Point lastMove_;
    bool open_ = false;  // a Move was emitted for the current subpath
    size_t segments_ = 0;
};

}  // namespace rt
