#pragma once

namespace rt {

// How many pixels a filter's output may reach past the source content on each side.
struct Outsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Filters applied one after another spread by the sum of their outsets.
    Outsets operator+(const Outsets& o) const {
        return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
    }
    bool operator==(const Outsets&) const = default;
};

}  // namespace rt
