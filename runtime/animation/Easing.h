#pragma once

#include <optional>
#include <string_view>

namespace rt {

// An easing curve of the classic family set. The seconds form maps progress 0..1 to eased
// progress (0 -> 0 and 1 -> 1 exactly; back and elastic overshoot in between). The frame form
// takes elapsed steps, start value, change and total steps, and gives b + c * ease(t / d).
class Easing {
public:
    enum class Family { Linear, Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic, Bounce };
    enum class Mode { In, Out, InOut };

    static constexpr double kDefaultOvershoot = 1.70158;

    // Quadratic ease-out, what a tween uses when no ease is named.
    Easing() : Easing(Family::Quad, Mode::Out) {}
    // Back and elastic with their default shapes.
    Easing(Family family, Mode mode) : family_(family), mode_(mode) {}
    static Easing back(Mode mode, double overshoot = kDefaultOvershoot);
    // `amplitude` below 1 means 1; `period` is a fraction of the duration, 0 for the default
    // (0.3, or 0.45 for InOut).
    static Easing elastic(Mode mode, double amplitude = 0, double period = 0);

    // Names as callers write them: "Quad.easeOut", "Back.easeInOut", "Linear", "Linear.easeNone",
    // case-insensitive. Strong is Quint, Regular is Quad, None is Linear. nullopt when unknown.
    static std::optional<Easing> byName(std::string_view name);

    Family family() const { return family_; }
    Mode mode() const { return mode_; }

    // Progress outside 0..1 is clamped.
    double operator()(double progress) const;
    // A non-positive d counts as finished.
    double operator()(double t, double b, double c, double d) const {
        return d > 0 ? b + c * (*this)(t / d) : b + c;
    }

private:
    // The curve of each family, on the open interval (0, 1).
    double in(double p) const;
    double out(double p) const;
    struct Wave {
        double amplitude, period, shift;
    };
    Wave elasticWave() const;

    Family family_;
    Mode mode_;
    double overshoot_ = kDefaultOvershoot;
    double amplitude_ = 0;
    double period_ = 0;
};

}  // namespace rt
