#pragma once

#include <cmath>
#include <numbers>

#include "runtime/filters/Outsets.h"

namespace rt {

// A displacement in pixels of a filter's effect (shadow, bevel) from the content.
struct FilterOffset {
    double dx = 0;
    double dy = 0;

    // `angle` in degrees, 0 = right, 90 = down.
    static FilterOffset polar(double distance, double angle) {
        const double radians = angle * std::numbers::pi / 180;
        return {distance * std::cos(radians), distance * std::sin(radians)};
    }

    FilterOffset operator-() const { return {-dx, -dy}; }
    bool operator==(const FilterOffset&) const = default;

    // The pixels past the content that the moved effect reaches.
    Outsets outsets() const { return {reach(-dx), reach(-dy), reach(dx), reach(dy)}; }

private:
    // A rounding residue from cos/sin must not add a pixel.
    static int reach(double d) { return d > 0 ? int(std::ceil(d - 1e-9)) : 0; }
};

}  // namespace rt
