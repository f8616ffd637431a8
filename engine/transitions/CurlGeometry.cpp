/*
 * Turns the position of a lifted corner into the numbers that draw one frame of a page turn.
 * curlFrame() starts from a fold through the outer edge, then overwrites the fold points, and in
 * the spine cases the page's place too, when the corner is pulled too far or lies flat. Shadows,
 * alphas and polygons come last because they read the corrected values. hardFrame() gives raw skew
 * and scale; a() and b() limit them for the matrix, and hardFlipPos() works from matrix parts.
 */
#include "engine/transitions/CurlGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double kDegPerRad = 180 / std::numbers::pi;
constexpr double kDarkStart = 1.8;  // the dark box starts over the last tenth of the travel
constexpr double kDarkFinal = 0.6;
constexpr double kSkewMax = 0.6;
constexpr double kTransformSkewMax = 0.54;
// At d = W the board stands edge-on and its scale is 0; this floor keeps the matrix invertible
// there.
constexpr double kSmallestScale = 0.01;
constexpr double kSkewPower = 0.62;
constexpr double kHardDarkMax = 0.7;

double sign(bool positive) { return positive ? 1 : -1; }

// Rises steeply at first: (|val| / |max|) ^ pow x max.
double interpolate(double val, double max) { return std::pow(std::abs(val) / std::abs(max), kSkewPower) * max; }

}  // namespace

// Any id outside 1 to 3 gives the top left corner. `even` later sets the sign of the page's
// rotation.
CornerLocation CornerLocation::ofButton(int id) {
    switch (id) {
        case 1:
            return {.top = true, .right = true, .even = false};
        case 2:
            return {.top = false, .right = true, .even = true};
        case 3:
            return {.top = false, .right = false, .even = false};
        default:
            return {.top = true, .right = false, .even = true};
    }
}

// fmod() keeps the sign and leaves less than a full turn, so one correction is enough: 270 gives
// -90, -350 gives 10. Both 180 and -180 stay as they are.
double normaliseDegrees(double degrees) {
    double d = std::fmod(degrees, 360);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Full until the page passes the spine, then fading to 0 at the far side: with W = 400, a left
// corner at x = 600 gives 0.5.
double curlShadowAlpha(double W, CornerLocation loc, double x) {
    if (loc.left()) return x > W ? (2 * W - x) / W : 1;
    return x < W ? x / W : 1;
}

// With W = 400 the span is 80, so a left corner at x = 760 gives 0.6 * 40 / 80 = 0.3.
double curlDarkAlpha(double W, CornerLocation loc, double x) {
    const double span = (2 - kDarkStart) * W;
    if (loc.left()) return x > kDarkStart * W ? kDarkFinal * (x - kDarkStart * W) / span : 0;
    return x < span ? kDarkFinal * (span - x) / span : 0;
}

CurlFrame curlFrame(double W, double H, CornerLocation loc, CurlPoint at) {
    CurlFrame f;
    f.page = at;
    const double offsetWidth = loc.left() ? at.x : 2 * W - at.x;
    const double offsetHeight = loc.top ? at.y : H - at.y;
    // The fold is the perpendicular bisector between the corner's home and `at`, so the page turns
    // by twice the angle of the pull. With W = 400, H = 600 and the bottom right corner at (500,
    // 500), the offsets 300 and 100 give 36.87 degrees, edge1 at x = 633.3 and edge2 at y = 100.
    f.rotation = normaliseDegrees(sign(loc.even) * 2 * std::atan2(offsetHeight, offsetWidth) * kDegPerRad);
    double angle = f.rotation / kDegPerRad;
    const double x = f.page.x, y = f.page.y;
    const double edgeY = loc.bottom() ? H : 0;     // the corner's own horizontal edge
    const double farEdgeY = loc.top ? H : 0;       // the other one
    const double outerX = loc.right ? 2 * W : 0;  // the corner's outer vertical edge
    const double otherX = loc.right ? 0 : 2 * W;

    f.corner = {outerX, edgeY};
    f.edge1 = {x + sign(loc.bottom()) * offsetHeight / std::tan(angle), edgeY};
    f.edge2 = {outerX, y + sign(loc.left()) * offsetWidth / std::tan(angle)};
    // The fold leaves through the outer vertical edge.
    f.pagePoint[0] = {otherX, edgeY};
    f.pagePoint[1] = {otherX, loc.top ? H + W : -W};
    f.pagePoint[2] = {outerX, f.pagePoint[1].y};
    f.pagePoint[3] = f.pagePoint[2];

    const double halfTan = std::tan(angle / 2);
    const double t = sign(loc.bottom());
    // The rotation has the opposite sign to an ordinary pull from this corner.
    if (f.rotation * sign(!loc.even) > 0) {
        // Pulled past an edge: the fold leaves through the far horizontal edge.
        f.fold = CurlFrame::Fold::FarEdge;
        f.edge2 = {f.edge1.x + t * H * halfTan, farEdgeY};
        f.edge3 = CurlPoint{outerX, farEdgeY};
        f.pagePoint[0] = f.corner;
        f.pagePoint[1] = {f.corner.x, loc.bottom() ? H + W : -W};
        f.pagePoint[2] = {otherX, f.pagePoint[1].y};
        f.pagePoint[3] = {otherX, farEdgeY};
        if ((loc.right && f.edge2.x < W) || (loc.left() && f.edge2.x > W)) {
            // Spine limit: the fold pivots on the spine and the page slides along it.
            f.fold = CurlFrame::Fold::SpineLimit;
            // The angle is kept and edge1 moves so that edge2 lands on the spine. The page's
            // origin then goes as far from edge1 as the corner is, turned by that angle.
            f.edge1.x = W + sign(loc.top) * H * halfTan;
            f.edge2.x = W;
            f.page.x = f.edge1.x + (f.edge1.x - f.corner.x) * std::cos(angle);
            f.page.y = f.corner.y + (f.edge1.x - f.corner.x) * std::sin(angle);
        }
    } else if ((loc.right && f.edge1.x <= W) || (loc.left() && f.edge1.x >= W)) {
        // Spine circle: the page never stretches past the spine.
        f.fold = CurlFrame::Fold::SpineCircle;
        // Outside 0..2W the root and the arc cosine are NaN, and the earlier y and rotation stand.
        // With W = 400, H = 600 and the bottom right corner at x = 200, y becomes 253.6 and the
        // rotation 60 degrees.
        const double root = std::sqrt(W * W - (x - W) * (x - W));
        if (!std::isnan(root)) f.page.y = f.corner.y + sign(loc.top) * root;
        const double turned = sign(loc.even) * std::acos(sign(loc.left()) * (x - W) / W);
        if (!std::isnan(turned)) {
            f.rotation = normaliseDegrees(turned * kDegPerRad);
            angle = f.rotation / kDegPerRad;
        }
        f.edge1.x = W;
        f.edge2 = {W + t * H * std::tan(angle / 2), farEdgeY};
        if (f.edge2.x > 0) f.edge3 = CurlPoint{outerX, farEdgeY};
    }
    // With no height offset edge1 was computed as 0 / 0, and comparisons with NaN fail, so the
    // points are set afresh here. A right corner at x = 500 with W = 400 folds at 650.
    if (f.rotation == 0) {
        // Flat fold: halfway between the outer edge and the lifted corner.
        f.fold = CurlFrame::Fold::Flat;
        f.edge1 = {(loc.right ? W : 0) + 0.5 * x, edgeY};
        f.edge2 = {f.edge1.x, farEdgeY};
        f.edge3 = CurlPoint{outerX, farEdgeY};
    }

    const double k = sign(!loc.even);
    // This equals -k * rotation / 2, so the flap's strip turns by minus half the page's rotation
    // and the uncovered page's strip by plus half.
    const double shadowAngle = 90 - (180 + k * f.rotation) / 2;
    const double flip = loc.top ? 180 : 0;
    f.topShadow = {(loc.left() ? W : 2 * W) - f.edge1.x, loc.bottom() ? H : 0, flip + k * shadowAngle};
    f.bottomShadow = {loc.left() ? f.edge1.x : f.edge1.x - W, f.edge1.y, flip - k * shadowAngle};
    f.shadowAlpha = curlShadowAlpha(W, loc, f.page.x);
    f.darkAlpha = curlDarkAlpha(W, loc, f.page.x);

    f.upperPolygon = {f.edge1, f.pagePoint[0], f.pagePoint[1], f.pagePoint[2], f.pagePoint[3], f.edge2};
    f.lowerPolygon = {f.corner, f.edge1, f.edge2};
    if (f.edge3) f.lowerPolygon.push_back(*f.edge3);
    return f;
}

double HardFrame::a() const { return std::max(scale, kSmallestScale); }

double HardFrame::b() const { return std::atan(std::clamp(skew, -kTransformSkewMax, kTransformSkewMax)); }

HardFrame hardFrame(double W, double H, CornerLocation loc, double d) {
    d = std::clamp(d, 0.0, 2 * W);
    const double e = (d - W) / W;
    const double edgeY = loc.bottom() ? H : 0;
    HardFrame f;
    // The skew changes sign at the spine, where the scale is near 0. With W = 400, d = 100 gives
    // scale 0.75 and skew of about 0.25.
    if (d < W) {
        f.skew = interpolate(d / W * kSkewMax, kSkewMax);
        f.scale = 1 - d / W;
        f.wrapsFront = loc.left();
        f.x = W - W * f.scale;
        f.y = loc.left() ? -W * std::atan(f.skew) : edgeY - W * std::atan(f.skew);
    } else {
        f.skew = -interpolate(kSkewMax - e * kSkewMax, kSkewMax);
        f.scale = e;
        f.wrapsFront = loc.right;
        f.x = loc.left() ? W + W * f.scale : W;
        f.y = loc.left() ? edgeY + W * std::atan(f.skew) : 0;
    }
    if (loc.left())
        f.darkAlpha = f.x > W ? kHardDarkMax * (f.x - W - 0.3) / W : 0;
    else
        f.darkAlpha = f.x < W ? kHardDarkMax * (W - 0.3 - f.x) / W : 0;
    return f;
}

// The matrix stretches the page's width by hypot(a, b): parts 0.3 and 0.4 with W = 400 put the
// edge at 600. In the other cases the wrapper's x is itself the edge.
double hardFlipPos(double W, CornerLocation loc, bool rightFront, double wrapperX, double a, double b) {
    if (loc.right && rightFront) return W + W * std::hypot(a, b);
    return wrapperX;
}

}  // namespace engine
