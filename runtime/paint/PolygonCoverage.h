#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/geometry/Point.h"
#include "runtime/paint/DeviceRaster.h"

namespace rt {

// The share of each device pixel of a box that a simple polygon covers, as its exact area (not
// samples), row by row. Between the polygon's edges a row comes out as one run of a single value.
class PolygonCoverage {
public:
    // Pixels [x, x + width) of one row; `cover` holds one value (0..255) per pixel, or is nullptr
    // when all of them have `constant`.
    struct Span {
        int x = 0, width = 0;
        const uint8_t* cover = nullptr;
        uint8_t constant = 0;
    };

    // `polygon` is in device pixels, closed implicitly from its last point to its first.
    PolygonCoverage(const std::vector<Point>& polygon, const DeviceRaster::Box& box);

    // The spans of row `y` (within the box) that the polygon touches, left to right; valid until
    // the next call.
    const std::vector<Span>& row(int y);

private:
    // Box-relative, top to bottom; `dir` is +1 for an edge that runs down, -1 for one that runs up.
    struct Edge {
        double x0, y0, x1, y1;
        double dir;
        double slope;  // x per y
    };
    void addEdge(Point a, Point b);
    void accumulate(double xa, double xb, double height, double dir);

    DeviceRaster::Box box_;
    std::vector<Edge> edges_;
    std::vector<double> area_;   // per cell: what the polygon adds to the coverage from there on
    std::vector<uint8_t> cover_;
    std::vector<std::pair<int, int>> touched_;  // cells [first, last] that edges of the row touch
    std::vector<Span> spans_;
};

}  // namespace rt
