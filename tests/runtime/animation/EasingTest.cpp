/*
 * Checks the easing curves as functions of progress from 0 to 1: first at fixed points, then at
 * both ends and where the two halves of the in-out forms join. The table of points serves two
 * tests, one comparing it with the expected values and one tying the four-argument frame form to
 * the one-argument form. The remaining tests cover how a curve is chosen: the default, the shape
 * parameters of back and elastic, and lookup by name.
 */
#include "runtime/animation/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rt {
namespace {

using F = Easing::Family;
using M = Easing::Mode;

// One sample of one curve. Progress stays within 0 to 1, but the result may leave that range:
// back-in at 0.5 gives 0.5^3 * 2.70158 - 0.5^2 * 1.70158 = -0.0876975.
struct CurvePoint {
    F family;
    M mode;
    double at;
    double expected;
};

// Values worked out by hand from each curve's formula.
const std::vector<CurvePoint> kPoints = {
    {F::Linear, M::In, 0.5, 0.5},          {F::Linear, M::InOut, 0.3, 0.3},
    {F::Quad, M::In, 0.5, 0.25},           {F::Quad, M::Out, 0.5, 0.75},
    {F::Quad, M::InOut, 0.25, 0.125},      {F::Quad, M::InOut, 0.75, 0.875},
    {F::Cubic, M::In, 0.5, 0.125},         {F::Cubic, M::Out, 0.5, 0.875},
    {F::Cubic, M::InOut, 0.25, 0.0625},    {F::Quart, M::In, 0.5, 0.0625},
    {F::Quart, M::Out, 0.5, 0.9375},       {F::Quart, M::InOut, 0.75, 0.96875},
    {F::Quint, M::In, 0.5, 0.03125},       {F::Quint, M::Out, 0.5, 0.96875},
    {F::Quint, M::InOut, 0.25, 0.015625}, {F::Sine, M::In, 0.5, 1 - std::sqrt(0.5)},
    {F::Sine, M::Out, 0.5, std::sqrt(0.5)}, {F::Sine, M::InOut, 0.5, 0.5},
    {F::Sine, M::InOut, 0.25, (1 - std::sqrt(0.5)) / 2},
    {F::Expo, M::In, 0.5, 0.03125},        {F::Expo, M::Out, 0.5, 0.96875},
    {F::Expo, M::InOut, 0.25, 0.015625},   {F::Circ, M::In, 0.5, 1 - std::sqrt(0.75)},
    {F::Circ, M::Out, 0.5, std::sqrt(0.75)}, {F::Circ, M::InOut, 0.25, (1 - std::sqrt(0.75)) / 2},
    {F::Back, M::In, 0.5, -0.0876975},     {F::Back, M::Out, 0.5, 1.0876975},
    // In-out overshoots with 1.70158 * 1.525 = 2.5949095.
    {F::Back, M::InOut, 0.5, 0.5},         {F::Back, M::InOut, 0.1, 0.5 * 0.04 * (3.5949095 * 0.2 - 2.5949095)},
    {F::Elastic, M::In, 0.5, -0.015625},   {F::Elastic, M::Out, 0.5, 1.015625},
    {F::Elastic, M::InOut, 0.5, 0.5},      {F::Bounce, M::In, 0.5, 0.234375},
    {F::Bounce, M::Out, 0.5, 0.765625},    {F::Bounce, M::Out, 0.2, 0.3025},
    {F::Bounce, M::Out, 0.9, 0.988125},    {F::Bounce, M::InOut, 0.25, 0.1171875},
};

TEST(EasingTest, EveryCurveHitsItsHandComputedPoints) {
    for (const CurvePoint& p : kPoints) {
        Easing e(p.family, p.mode);
        EXPECT_NEAR(e(p.at), p.expected, 1e-9)
            << "family " << static_cast<int>(p.family) << " mode " << static_cast<int>(p.mode) << " at " << p.at;
    }
}

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // Walks the families by number from 0 up to Bounce, so a family placed after Bounce in the
    // enum would not be checked.
    for (int f = 0; f <= static_cast<int>(F::Bounce); ++f)
        for (M mode : {M::In, M::Out, M::InOut}) {
            Easing e(static_cast<F>(f), mode);
            EXPECT_EQ(e(0), 0) << f;
            EXPECT_EQ(e(1), 1) << f;
            // Progress outside 0 to 1 is held at the nearer end, so a late frame cannot run past
            // the final value.
            EXPECT_EQ(e(-0.5), 0) << f;
            EXPECT_EQ(e(2), 1) << f;
            // Continuous at the ends: the curves really start and end there, not only by clamping.
            EXPECT_NEAR(e(1e-9), 0, 1e-3) << f;
            // The bound leaves room for expo. The formula 2^(10(p - 1)), which gives its 0.03125
            // at 0.5, is still 2^-10, about 0.00098, next to 0, and the out curve misses 1 by as
            // much here.
            EXPECT_NEAR(e(1 - 1e-9), 1, 1e-3) << f;
        }
}

TEST(EasingTest, InOutHalvesMeetInTheMiddle) {
    for (int f = 0; f <= static_cast<int>(F::Bounce); ++f) {
        Easing e(static_cast<F>(f), M::InOut);
        // Just before the middle, circ is short by half of sqrt(1 - (1 - 2e-9)^2), about 3.2e-5,
        // so a much tighter bound than 1e-4 would fail.
        EXPECT_NEAR(e(0.5 - 1e-9), 0.5, 1e-4) << f;  // circ is steep there
        EXPECT_NEAR(e(0.5 + 1e-9), 0.5, 1e-4) << f;
    }
}

TEST(EasingTest, FrameFormIsStartPlusChangeTimesEase) {
    for (const CurvePoint& p : kPoints) {
        Easing e(p.family, p.mode);
        // The arguments are frame, start, change and frame count. Quad-in at 0.5 is frame 12 of
        // 24: 10 - 40 * 0.25 = 0.
        EXPECT_NEAR(e(p.at * 24, 10, -40, 24), 10 - 40 * e(p.at), 1e-12);
    }
    Easing quad(F::Quad, M::Out);
    EXPECT_EQ(quad(0, 5, 10, 20), 5);
    EXPECT_EQ(quad(20, 5, 10, 20), 15);
    EXPECT_EQ(quad(3, 5, 10, 0), 15);  // no steps at all: already there
}

TEST(EasingTest, DefaultIsQuadraticEaseOut) {
    Easing e;
    EXPECT_EQ(e.family(), F::Quad);
    EXPECT_EQ(e.mode(), M::Out);
}

TEST(EasingTest, ShapeParametersChangeBackAndElastic) {
    // No overshoot leaves a plain cubic.
    EXPECT_DOUBLE_EQ(Easing::back(M::Out, 0)(0.3), Easing(F::Cubic, M::Out)(0.3));
    // Leaving out the overshoot gives the same curve as the plain Back family.
    EXPECT_DOUBLE_EQ(Easing::back(M::In)(0.3), Easing(F::Back, M::In)(0.3));
    // A larger amplitude swings further; amplitudes below 1 count as 1.
    EXPECT_GT(std::abs(Easing::elastic(M::Out, 2)(0.5) - 1), std::abs(Easing(F::Elastic, M::Out)(0.5) - 1));
    EXPECT_DOUBLE_EQ(Easing::elastic(M::Out, 0.5)(0.37), Easing(F::Elastic, M::Out)(0.37));
    // A period of 0.5: at 0.25 the wave sin((0.25 - 0.125) * 4pi) is 1.
    EXPECT_NEAR(Easing::elastic(M::Out, 0, 0.5)(0.25), 1 + std::pow(2, -2.5), 1e-12);
    // Raised amplitude, out curve: 1 + a 2^(-10p) sin((p - s) 2pi / P), s = P / 2pi * asin(1 / a).
    double s = 0.3 / (2 * M_PI) * std::asin(0.5);
    // With a = 2 and P = 0.3, s is 0.3 / 12 = 0.025. The sine is then taken at 210 degrees, which
    // is -0.5, so the expected value is 1 + 2 * 0.25 * -0.5 = 0.75.
    EXPECT_NEAR(Easing::elastic(M::Out, 2)(0.2), 1 + 2 * std::pow(2, -2.0) * std::sin((0.2 - s) * 2 * M_PI / 0.3),
                1e-12);
}

TEST(EasingTest, ByNameReadsTheNamesCallersWrite) {
    struct Case {
        const char* name;
        F family;
        M mode;
    };
    // Letter case does not matter, and two names are aliases: Strong selects quint and Regular
    // selects quad.
    const std::vector<Case> cases = {
        {"Strong.easeOut", F::Quint, M::Out}, {"Cubic.easeOut", F::Cubic, M::Out},
        {"Quad.easeOut", F::Quad, M::Out},    {"Back.easeOut", F::Back, M::Out},
        {"Elastic.easeOut", F::Elastic, M::Out}, {"Bounce.easeOut", F::Bounce, M::Out},
        {"Regular.easeInOut", F::Quad, M::InOut}, {"sine.EASEIN", F::Sine, M::In},
        {"Expo.easeInOut", F::Expo, M::InOut}, {"Circ.easeIn", F::Circ, M::In},
        {"Quart.easeOut", F::Quart, M::Out},  {"Quint.easeIn", F::Quint, M::In},
    };
    for (const Case& c : cases) {
        auto e = Easing::byName(c.name);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->family(), c.family) << c.name;
        EXPECT_EQ(e->mode(), c.mode) << c.name;
    }
    // Linear may stand without a mode. The mode is not compared, because a straight line is the
    // same in each of them.
    for (const char* linear : {"Linear", "Linear.easeNone", "None.easeNone", "Linear.easeIn", "linear.easeInOut"}) {
        auto e = Easing::byName(linear);
        ASSERT_TRUE(e) << linear;
        EXPECT_EQ(e->family(), F::Linear) << linear;
    }
    // A name that cannot be read gives an empty result, not an exception. Unlike Linear, a bare
    // "Quad" is refused, and so is easeNone with it.
    for (const char* bad : {"", "Quad", "Quad.easeNone", "Quad.easeSideways", "Wobble.easeOut", "Quad.easeOut.x"})
        EXPECT_FALSE(Easing::byName(bad)) << bad;
}

}  // namespace
}  // namespace rt
