#pragma once

#include <string_view>

#include "runtime/animation/TweenPlugin.h"
#include "runtime/animation/TweenVars.h"

namespace rt {

// Animates the fields of the object's first filter of class F (GlowFilter or BlurFilter); an
// object without one gets one that starts invisible (no blur, and for a glow no alpha or strength).
template <class F>
class FilterTweenPlugin : public TweenPlugin {
public:
    FilterTweenPlugin(std::string_view key, TweenValues given) : key_(key), given_(std::move(given)) {}

    std::string_view key() const override { return key_; }
    void capture(const DisplayObject& target, bool reversed) override;
    void apply(DisplayObject& target, double e) override;

private:
    std::string_view key_;
    TweenValues given_;
    F start_, end_;
};

}  // namespace rt
