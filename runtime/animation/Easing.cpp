/*
 * Turns tween progress into eased progress for a set of curve families, with the curve built
 * directly or looked up by name. The call operator deals with the ends and the in-out split, so
 * in() and out() hold just the raw curves. By default an out curve is the in curve mirrored;
 * bounce is defined the other way round, and elastic has its own formula for each.
 */
#include "runtime/animation/Easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace rt {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Four parabolas; after the first, each dips back to h at c / w (the rebounds).
double bounceOut(double p) {
    // k is w squared, which makes the pieces meet at height 1: the first ends at 7.5625 * (1 /
    // 2.75)^2 = 1, and the last gives 0.125^2 + 0.984375 = 1 at p = 1. Changing one constant alone
    // breaks the joins.
    constexpr double k = 7.5625, w = 2.75;
    auto arc = [&](double c, double h) { return k * (p - c / w) * (p - c / w) + h; };
    if (p < 1 / w) return k * p * p;
    if (p < 2 / w) return arc(1.5, 0.75);
    if (p < 2.5 / w) return arc(2.25, 0.9375);
    return arc(2.625, 0.984375);
}

template <class T, size_t N>
std::optional<T> lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view key) {
    for (const auto& [k, v] : table)
        if (k == key) return v;
    return std::nullopt;
}

std::string lowercase(std::string_view s) {
    std::string r(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

}  // namespace

Easing Easing::back(Mode mode, double overshoot) {
    Easing e(Family::Back, mode);
    e.overshoot_ = overshoot;
    return e;
}

Easing Easing::elastic(Mode mode, double amplitude, double period) {
    Easing e(Family::Elastic, mode);
    e.amplitude_ = amplitude;
    e.period_ = period;
    return e;
}

std::optional<Easing> Easing::byName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Family>, 14> families{{
        {"linear", Family::Linear}, {"none", Family::Linear},  {"quad", Family::Quad},
        {"regular", Family::Quad},  {"cubic", Family::Cubic},  {"quart", Family::Quart},
        {"quint", Family::Quint},   {"strong", Family::Quint}, {"sine", Family::Sine},
        {"expo", Family::Expo},     {"circ", Family::Circ},    {"back", Family::Back},
        {"elastic", Family::Elastic}, {"bounce", Family::Bounce},
    }};
    static constexpr std::array<std::pair<std::string_view, Mode>, 3> modes{{
        {"easein", Mode::In}, {"easeout", Mode::Out}, {"easeinout", Mode::InOut},
    }};
    // The views below point into this string, so it has to outlive them.
    std::string lower = lowercase(name);
    std::string_view whole(lower);
    size_t dot = whole.find('.');
    // Without a dot, substr(0, npos) is the whole name. So "quad" finds its family but has an
    // empty mode name and ends as nullopt; only the linear family can do without a mode.
    auto family = lookup(families, whole.substr(0, dot));
    std::string_view modeName = dot == std::string_view::npos ? "" : whole.substr(dot + 1);
    auto mode = lookup(modes, modeName);
    if (family == Family::Linear && (mode || modeName.empty() || modeName == "easenone"))
        return Easing(Family::Linear, Mode::In);  // every mode of a straight line is the same line
    if (!family || !mode) return std::nullopt;
    return Easing(*family, *mode);
}

double Easing::operator()(double p) const {
    // Settling the ends here gives exact values where the formulas miss them: the expo in curve
    // tends to 2^-10, about 0.001, near 0.
    if (!(p > 0)) return 0;  // also NaN
    if (p >= 1) return 1;
    switch (mode_) {
        case Mode::In:
            return in(p);
        case Mode::Out:
            return out(p);
        case Mode::InOut:
            break;
    }
    // Each half is a full curve at double speed and half height. For Quad, 0.25 gives in(0.5) / 2
    // = 0.125 and 0.75 gives 0.5 + out(0.5) / 2 = 0.875.
    return p < 0.5 ? in(2 * p) / 2 : 0.5 + out(2 * p - 1) / 2;
}

double Easing::in(double p) const {
    switch (family_) {
        case Family::Linear:
            return p;
        case Family::Quad:
            return p * p;
        case Family::Cubic:
            return p * p * p;
        case Family::Quart:
            return p * p * p * p;
        case Family::Quint:
            return p * p * p * p * p;
        case Family::Sine:
            return 1 - std::cos(p * std::numbers::pi / 2);
        case Family::Expo:
            return p == 0 ? 0 : std::pow(2, 10 * (p - 1));
        case Family::Circ:
            return 1 - std::sqrt(1 - p * p);
        case Family::Back: {
            // The in-out curve overshoots with a stronger constant, as in the classic set.
            double s = mode_ == Mode::InOut ? overshoot_ * 1.525 : overshoot_;
            // Negative while p is below s / (s + 1), about 0.63 for the default overshoot: the
            // curve first backs away from its start.
            return p * p * ((s + 1) * p - s);
        }
        case Family::Elastic: {
            Wave w = elasticWave();
            return -(w.amplitude * std::pow(2, 10 * (p - 1)) * std::sin((p - 1 - w.shift) * kTwoPi / w.period));
        }
        case Family::Bounce:
            return 1 - bounceOut(1 - p);
    }
    return p;
}

double Easing::out(double p) const {
    switch (family_) {
        case Family::Elastic: {
            // Its own formula: with a raised amplitude the classic out curve is not the mirrored in curve.
            Wave w = elasticWave();
            return w.amplitude * std::pow(2, -10 * p) * std::sin((p - w.shift) * kTwoPi / w.period) + 1;
        }
        case Family::Bounce:
            return bounceOut(p);
        default:
            return 1 - in(1 - p);
    }
}

Easing::Wave Easing::elasticWave() const {
    Wave w;
    w.period = period_ > 0 ? period_ : mode_ == Mode::InOut ? 0.45 : 0.3;
    // Below 1, the amplitude would push 1 / amplitude out of the domain of asin. At exactly 1 the
    // shift is a quarter period, 0.075 for a period of 0.3.
    w.amplitude = std::max(amplitude_, 1.0);
    // The phase shift that makes the curve start at 0.
    w.shift = w.period / kTwoPi * std::asin(1 / w.amplitude);
    return w;
}

}  // namespace rt
