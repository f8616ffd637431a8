#pragma once

#include <string_view>

namespace rt {

class DisplayObject;

// One animated aspect of a display object beyond its numeric properties.
class TweenPlugin {
public:
    virtual ~TweenPlugin() = default;

    // The name a newer tween takes over, like a property name.
    virtual std::string_view key() const = 0;
    // Reads the object's present state: the start of a to() tween, or (reversed) the end of a from().
    virtual void capture(const DisplayObject& target, bool reversed) = 0;
    // Sets the state at eased progress `e` (0 start, 1 end; it may overshoot).
    virtual void apply(DisplayObject& target, double e) = 0;
};

}  // namespace rt
