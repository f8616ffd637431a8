#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/paint/Gradient.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/modules/PathData.h"

namespace rt {

class Graphics;

// A gradient fill laid over the primitive's box: linear along `angle` (degrees, 0 left to right),
// radial from the box's centre with the focal point at `focalPointRatio` (-1..1) along the angle.
struct GradientPaint {
    struct Stop {
        double offset = 0;  // 0..1 along the gradient
        uint32_t rgb = 0;
        double alpha = 1;
    };
    GradientType type = GradientType::Linear;
    double angle = 0;
    double focalPointRatio = 0;
    SpreadMethod spread = SpreadMethod::Pad;
    std::vector<Stop> stops;
};

// One figure of a vector shape with its fill and stroke.
struct ShapePrimitive {
    enum class Kind { Rect, RoundRect, Circle, Ellipse, Path };

    Kind kind = Kind::Rect;
    // Rect, RoundRect, Ellipse: the box; Circle: the centre (x, y) and radius.
    double x = 0, y = 0, width = 0, height = 0;
    double radius = 0;              // Circle; RoundRect: the corner radius
    std::optional<double> radiusY;  // RoundRect: a different vertical corner radius
    PathData path;                  // Path

    std::optional<uint32_t> fill;  // solid fill colour
    double fillAlpha = 1;
    std::optional<GradientPaint> gradient;  // replaces the solid fill
    std::optional<uint32_t> stroke;
    double strokeWidth = 1;  // 0: a hairline
    double strokeAlpha = 1;

    // The box the figure lies in (and its gradient spans).
    Rectangle box() const;
    void draw(Graphics& g) const;

private:
    void drawOutline(Graphics& g) const;
};

}  // namespace rt
