#pragma once

#include <algorithm>
#include <cmath>

namespace rt {

// Loudness and balance of one channel.
struct SoundTransform {
    double volume = 1;  // 0 (silent) to 1 (full)
    double pan = 0;     // -1 (left only) to 1 (right only)

    // Gains for the left and right output; out-of-range values are clamped and NaN counts as the default.
    double leftGain() const { return level() * (1 - std::max(balance(), 0.0)); }
    double rightGain() const { return level() * (1 + std::min(balance(), 0.0)); }

private:
    double level() const { return std::isnan(volume) ? 1 : std::clamp(volume, 0.0, 1.0); }
    double balance() const { return std::isnan(pan) ? 0 : std::clamp(pan, -1.0, 1.0); }
};

}  // namespace rt
