#pragma once

#include <stdexcept>

namespace rt {

// An index outside the valid range (child indices, frames).
struct RangeError : std::out_of_range {
    using std::out_of_range::out_of_range;
};

// An argument that the operation cannot take (a child that is its own ancestor, a null child).
struct ArgumentError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

}  // namespace rt
