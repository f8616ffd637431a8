#pragma once

namespace rt {

// One laid-out line of a text field, in pixels. x is the line's left edge in the field's
// coordinates; height is ascent + descent + leading.
struct TextLineMetrics {
    double x = 0;
    double width = 0;
    double height = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;

    bool operator==(const TextLineMetrics&) const = default;
};

}  // namespace rt
