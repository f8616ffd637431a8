#pragma once

#include <cstdint>
#include <optional>

#include "runtime/paint/Gradient.h"

namespace rt {

// How a line's thickness follows the scaling of its object.
// Normal: with the object; None: never; Vertical: not with vertical scaling (it follows the horizontal
// scale); Horizontal: not with horizontal scaling (it follows the vertical scale).
enum class LineScaleMode { Normal, None, Vertical, Horizontal };
enum class CapsStyle { None, Round, Square };
enum class JointStyle { Round, Bevel, Miter };

struct LineStyle {
    double thickness = 0;  // 0: a hairline, one device pixel wide at any scale
    uint32_t rgb = 0;
    double alpha = 1;
    bool pixelHinting = false;
    LineScaleMode scaleMode = LineScaleMode::Normal;
    CapsStyle caps = CapsStyle::Round;
    JointStyle joints = JointStyle::Round;
    double miterLimit = 3;
    std::optional<Gradient> gradient;  // replaces rgb and alpha when set

    bool isHairline() const { return thickness <= 0; }
    // Half the width that bounds and hit tests use; a hairline counts as one unit wide.
    double halfWidth() const { return isHairline() ? 0.5 : thickness / 2; }
};

}  // namespace rt
