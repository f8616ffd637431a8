#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "runtime/animation/Easing.h"

namespace rt {

// What a new tween does to the tweens already running on its target.
enum class TweenOverwrite {
    None,  // nothing: both animate
    All,   // kills every tween of the target when the new one is made
    Auto,  // when the new one starts, takes over just the properties it animates
};

// Numbers by name: property end values, or a filter's fields (blurX, blurY, color, alpha, strength, quality).
using TweenValues = std::map<std::string, double, std::less<>>;

// How a tween runs. With Tween::from() the values are where it starts, not where it ends.
// Every member has an initializer so that callers can name just the ones they set.
struct TweenVars {
    TweenValues values{};
    Easing ease{};       // quadratic ease-out unless named
    double delay = 0;    // seconds
    std::function<void()> onStart{};
    std::function<void()> onUpdate{};
    std::function<void()> onComplete{};
    TweenOverwrite overwrite = TweenOverwrite::Auto;

    // Plug-ins, for display object targets only.
    std::optional<uint32_t> tint{};  // 0xRRGGBB, reached at `tintAmount` (0 takes a tint away)
    double tintAmount = 1;
    std::optional<TweenValues> glow{};  // the object's first GlowFilter, added when it has none
    std::optional<TweenValues> blur{};  // the object's first BlurFilter, added when it has none
};

}  // namespace rt
