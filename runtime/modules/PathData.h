#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

namespace rt {

class Graphics;

// An outline in the path-data notation of SVG: M, L, H, V, C, S, Q, T and Z, upper case for
// absolute and lower case for relative coordinates. Arcs are not understood.
class PathData {
public:
    PathData() = default;

    // Parses `d`; on failure returns false and says why in `error`.
    bool parse(std::string_view d, std::string& error);

    bool empty() const { return segments_.empty(); }
    // Replays the outline on `g`; a closed subpath ends with a line back to its start.
    void draw(Graphics& g) const;
    // The extents of the points and control points.
    Rectangle bounds() const;

private:
    enum class Op { Move, Line, Quad, Cubic };
    struct Segment {
        Op op;
        Point p[3];
    };

    std::vector<Segment> segments_;
};

}  // namespace rt
