#pragma once

#include <cstdint>

#include "runtime/paint/ColorTransform.h"
#include "runtime/animation/TweenPlugin.h"

namespace rt {

// Moves the object's colour transform toward a colour at a given amount, alpha left alone.
class TintTweenPlugin : public TweenPlugin {
public:
    TintTweenPlugin(uint32_t rgb, double amount) : rgb_(rgb), amount_(amount) {}

    std::string_view key() const override { return "tint"; }
    void capture(const DisplayObject& target, bool reversed) override;
    void apply(DisplayObject& target, double e) override;

private:
    uint32_t rgb_;
    double amount_;
    ColorTransform start_, end_;
};

}  // namespace rt
