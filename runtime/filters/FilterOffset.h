#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/filters/Outsets.h"

namespace rt {

// A displacement in pixels of a filter's effect (shadow, bevel) from the content.
struct FilterOffset {
    double dx = 0;
    double dy = 0;

    // Farther than any surface reaches: a longer shift moves the effect out of sight all the same.
    static constexpr double kMaxDistance = 8192;

    // `angle` in degrees, 0 = right, 90 = down. A distance or angle that is not finite moves nothing;
    // a distance past kMaxDistance (a script may set any number) goes only that far.
    static FilterOffset polar(double distance, double angle) {
        if (!std::isfinite(distance) || !std::isfinite(angle)) return {};
        const double radians = angle * std::numbers::pi / 180;
        const double d = std::clamp(distance, -kMaxDistance, kMaxDistance);
        return {d * std::cos(radians), d * std::sin(radians)};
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
