#pragma once

namespace engine {

// Easing equations in their frame form f(t, b, c, d): t frames of d, from b by c. They are not
// clamped at t = d: the corner's arrival tests stop the motion.
using CornerEase = double (*)(double t, double b, double c, double d);

inline double cubicEaseOut(double t, double b, double c, double d) {
    const double u = t / d - 1;
    return c * (u * u * u + 1) + b;
}

inline double cubicEaseInOut(double t, double b, double c, double d) {
    double u = t / (d / 2);
    if (u < 1) return c / 2 * u * u * u + b;
    u -= 2;
    return c / 2 * (u * u * u + 2) + b;
}

inline double bounceEaseOut(double t, double b, double c, double d) {
    double u = t / d;
    if (u < 1 / 2.75) return c * (7.5625 * u * u) + b;
    if (u < 2 / 2.75) {
        u -= 1.5 / 2.75;
        return c * (7.5625 * u * u + 0.75) + b;
    }
    if (u < 2.5 / 2.75) {
        u -= 2.25 / 2.75;
        return c * (7.5625 * u * u + 0.9375) + b;
    }
    u -= 2.625 / 2.75;
    return c * (7.5625 * u * u + 0.984375) + b;
}

}  // namespace engine
