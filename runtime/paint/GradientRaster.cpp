/*
 * Paints gradients by table lookup. The constructor bakes the stops and the fade into a ramp of
 * premultiplied colours and inverts the matrix once. Each fill then maps device pixel centres back
 * into the gradient square, turns them into a position t, and lets the spread method pick the ramp
 * entry. Linear gradients step t evenly along a row, while radial ones solve a quadratic per
 * pixel. Filling changes no member, so one object can serve many boxes.
 */
#include "runtime/paint/GradientRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/filters/Argb.h"

namespace rt {

namespace {

constexpr int kRampSize = GradientRaster::kRampSize;
using Ramp = std::array<uint32_t, kRampSize>;

struct Stop {
    double at;
    double a, r, g, b;  // unpremultiplied, 0..255
};

// Colours are interpolated unpremultiplied between the stops, then premultiplied.
Ramp buildRamp(const Gradient& g, double alpha) {
    // Needs at least one stop, since the loop below reads stops[k] from k = 0; the constructor
    // checks this.
    std::vector<Stop> stops;
    for (size_t i = 0; i < g.stopCount(); ++i) {
        const uint32_t c = g.colors[i];
        const double a = std::clamp(std::isnan(g.alphas[i]) ? 1.0 : g.alphas[i], 0.0, 1.0) * alpha * 255;
        stops.push_back({std::clamp(g.ratios[i], 0, 255) / 255.0, a, double(Argb::red(c)), double(Argb::green(c)),
                         double(Argb::blue(c))});
    }
    // Stable, so stops with equal ratios keep their given order: the last of them colours what
    // follows, which makes a hard edge.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& x, const Stop& y) { return x.at < y.at; });
    Ramp ramp;
    size_t k = 0;
    for (int i = 0; i < kRampSize; ++i) {
        const double t = i / double(kRampSize - 1);
        while (k + 1 < stops.size() && stops[k + 1].at <= t) ++k;
        const Stop& s0 = stops[k];
        const Stop& s1 = k + 1 < stops.size() ? stops[k + 1] : s0;
        // Zero before the first stop and past the last one (where s1 is s0), so the end colours
        // extend outwards; it also avoids dividing by zero between coinciding stops.
        const double f = t <= s0.at || s1.at <= s0.at ? 0 : std::min(1.0, (t - s0.at) / (s1.at - s0.at));
        auto mix = [f](double x, double y) { return uint32_t(std::lround(x + (y - x) * f)); };
        const uint32_t argb = Argb::pack(mix(s0.a, s1.a), mix(s0.r, s1.r), mix(s0.g, s1.g), mix(s0.b, s1.b));
        ramp[size_t(i)] = Argb::premultiply(argb & 0xFFFFFF, Argb::alpha(argb));
    }
    return ramp;
}

// The ramp entry for gradient position t (0..1 across the gradient) after the spread method.
struct Spread {
    SpreadMethod method;

    int operator()(double t) const {
        switch (method) {
            case SpreadMethod::Repeat: t -= std::floor(t); break;
            case SpreadMethod::Reflect:
                // Folds t into a period of 2, then mirrors the upper half: 1.25 becomes 0.75, and
                // -0.25 becomes 1.75, then 0.25.
                t = std::abs(t - 2 * std::floor(t / 2));
                if (t > 1) t = 2 - t;
                break;
            case SpreadMethod::Pad: break;
        }
        // Adding 0.5 rounds to the nearest entry: t = 0.5 gives 511.5 + 0.5 = 512. The clamp comes
        // before the conversion because a double outside int's range must not be converted.
        return int(std::clamp(t * (kRampSize - 1) + 0.5, 0.0, double(kRampSize - 1)));
    }
};

void fillLinear(const Ramp& ramp, Spread spread, const Matrix& inv, int ox, int oy, PixelBuffer& out) {
    const double unit = 2 * Gradient::kHalfSize;
    // The change in t for one device pixel to the right; it is constant because the mapping is
    // affine.
    const double dt = inv.a / unit;
    for (int j = 0; j < out.height; ++j) {
        const Point p = inv.transformPoint({ox + 0.5, oy + j + 0.5});
        const double t0 = (p.x + Gradient::kHalfSize) / unit;
        uint32_t* row = out.row(j);
        if (spread.method == SpreadMethod::Pad && std::abs(t0) < 1e6 && std::abs(dt) * out.width < 1e6) {
            // Fixed point steps (in range for any sensible gradient); the clamp does the padding.
            constexpr double kOne = 1 << 16;
            // 16 fraction bits, with half a unit added so that the shift below rounds as Spread
            // does: t0 = 0.5 gives 33554432, and >> 16 makes 512. The limits tested above keep the
            // sums well inside 64 bits.
            int64_t t = std::llround(t0 * (kRampSize - 1) * kOne + kOne / 2);
            const int64_t step = std::llround(dt * (kRampSize - 1) * kOne);
            for (int i = 0; i < out.width; ++i, t += step)
                row[i] = ramp[size_t(std::clamp<int64_t>(t >> 16, 0, kRampSize - 1))];
            continue;
        }
        for (int i = 0; i < out.width; ++i) row[i] = ramp[size_t(spread(t0 + dt * i))];
    }
}

// The focal point sits on the x axis at focal * radius; t solves |q - t * d| = t with q the point
// relative to the focal point and d the step from the focal point to the centre (in radius units).
void fillRadial(const Ramp& ramp, Spread spread, double f, const Matrix& inv, int ox, int oy, PixelBuffer& out) {
    const double r = Gradient::kHalfSize;
    // Gradient::focal() keeps f within -0.99..0.99, so this is never zero; being negative, it also
    // keeps the value under the root below from going negative, as c is a sum of squares.
    const double a = f * f - 1;  // < 0
    for (int j = 0; j < out.height; ++j) {
        const Point p = inv.transformPoint({ox + 0.5, oy + j + 0.5});
        double qx = p.x / r - f, qy = p.y / r;
        const double dqx = inv.a / r, dqy = inv.b / r;
        uint32_t* row = out.row(j);
        for (int i = 0; i < out.width; ++i, qx += dqx, qy += dqy) {
            const double b = 2 * f * qx, c = qx * qx + qy * qy;
            // This root is the one that is not negative, as 2 * a is below zero. With f = 0 it
            // reduces to sqrt(c), the distance from the centre; with f = 0.5 the right edge of the
            // circle has qx = 0.5 and gives (-0.5 - 1) / -1.5 = 1.
            const double t = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
            row[i] = ramp[size_t(spread(t))];
        }
    }
}

}  // namespace

GradientRaster::GradientRaster(const Gradient& g, double alpha, const Matrix& toDevice)
    : noStops_(g.stopCount() == 0), type_(g.type), spread_(g.spread), focal_(g.focal()),
      inverse_(toDevice.inverted()) {
    if (!noStops_) ramp_ = buildRamp(g, alpha);
}

void GradientRaster::fill(int originX, int originY, PixelBuffer& out) const {
    if (noStops_) {
        // Without stops the result is transparent, but every pixel is still written, since the
        // buffer may hold old contents.
        for (int j = 0; j < out.height; ++j) std::fill_n(out.row(j), out.width, 0u);
        return;
    }
    const Spread spread{spread_};
    if (type_ == GradientType::Linear)
        fillLinear(ramp_, spread, inverse_, originX, originY, out);
    else
        fillRadial(ramp_, spread, focal_, inverse_, originX, originY, out);
}

}  // namespace rt
