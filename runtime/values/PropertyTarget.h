#pragma once

#include <optional>
#include <string_view>

namespace rt {

// An object whose numeric properties can be read and written by name (what tweens animate).
class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;
    virtual std::optional<double> numberProperty(std::string_view name) const = 0;
    // False when the object has no such property.
    virtual bool setNumberProperty(std::string_view name, double value) = 0;
};

}  // namespace rt
