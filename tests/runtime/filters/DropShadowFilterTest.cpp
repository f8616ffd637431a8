/*
 * Checks where a drop shadow lands, how a part-pixel move shades, what the inner, knockout and
 * hide flags leave visible, and how far the filter grows the picture. Pixel tests build an
 * unblurred filter with hardShadow, and most pass it to expectLooks, which paints a fresh square,
 * filters it in place and sorts the probed pixels into clear, source, effect or blend. With no
 * blur, the expected columns follow from the square's 12..19 plus the offset. The outset tests
 * need no image, since they compare the margins computed from the settings alone.
 */
#include "runtime/filters/DropShadowFilter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/FilterOffset.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

using test::centredSquare;
using test::Look;
using test::lookOf;

// Must equal the square's pixels bit for bit, because lookOf reports Source on exact equality and
// anything else as another look.
constexpr uint32_t kBlue = 0xFF0000FF;

// A hard (unblurred) red shadow of an opaque blue 8x8 square at columns and rows 12..19.
DropShadowFilter hardShadow(double distance, double angle) {
    DropShadowFilter f;
    // Pure red matters: lookOf takes a pixel as Effect when it has red but no green or blue.
    f.color = 0xFF0000;
    f.blurX = f.blurY = 0;
    f.distance = distance;
    f.angle = angle;
    return f;
}

// The look expected at one pixel after filtering; x and y must lie inside the 32x32 image.
struct Probe {
    int x, y;
    Look look;
};

void expectLooks(const DropShadowFilter& f, const std::vector<Probe>& probes) {
    // Each call starts from a new image, so one case's shadow cannot build up on another's.
    PixelImage img = centredSquare(32, 8, 0x0000FF);
    PixelBuffer buf = img.view();
    f.apply(buf);
    for (const Probe& p : probes)
        EXPECT_STREQ(name(lookOf(img.at(p.x, p.y), kBlue)), name(p.look)) << "at " << p.x << "," << p.y;
}

TEST(DropShadowFilter, FallsDistanceAwayTowardsTheAngle) {
    struct Case {
        double angle;
        // The last pixel still shaded along the angle, the pixel just beyond it, and one next to
        // the square on the side the shadow leaves.
        Probe farthestShade, pastIt, oppositeSide;
    };
    // Angles turn clockwise on screen, as y grows downwards. At 0 the square's columns 12..19 move
    // to 16..23, so 23 is shaded and 24 is clear. At 45 each axis moves 4 * cos 45 = 2.83: pixel
    // 22 reads around 19.17 and still catches the square, while 23 reads around 20.17 and misses
    // it.
    const Case cases[] = {
        {0, {23, 16, Look::Effect}, {24, 16, Look::Clear}, {11, 16, Look::Clear}},
        {90, {16, 23, Look::Effect}, {16, 24, Look::Clear}, {16, 11, Look::Clear}},
        {180, {8, 16, Look::Effect}, {7, 16, Look::Clear}, {20, 16, Look::Clear}},
        {270, {16, 8, Look::Effect}, {16, 7, Look::Clear}, {16, 20, Look::Clear}},
        {45, {22, 22, Look::Effect}, {23, 23, Look::Clear}, {11, 11, Look::Clear}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        expectLooks(hardShadow(4, c.angle), {c.farthestShade, c.pastIt, c.oppositeSide, {16, 16, Look::Source}});
    }
}

TEST(DropShadowFilter, FractionalDistanceShadesPartially) {
    PixelImage img = centredSquare(32, 8, 0x0000FF);
    PixelBuffer buf = img.view();
    hardShadow(0.5, 0).apply(buf);
    // Column 20 takes half of opaque column 19 and half of clear column 20, so 255 / 2 = 127.5;
    // the tolerance admits rounding either way. Column 21 reads two clear columns.
    EXPECT_NEAR(double(Argb::alpha(img.at(20, 16))), 127.5, 1);
    EXPECT_EQ(Argb::alpha(img.at(21, 16)), 0u);
    EXPECT_EQ(img.at(19, 16), kBlue);
}

TEST(DropShadowFilter, KnockoutHideObjectAndInnerChooseWhatStays) {
    struct Case {
        const char* name;
        bool inner, knockout, hideObject;
        // Looks at columns 18, 13 and 22. An inner shadow shades where the moved square does not
        // reach, so it colours 13 instead of 18, and it stays within the source's alpha, so 22 is
        // clear.
        Look shadedInside, unshadedInside, shadedOutside;
    };
    // With distance 4 to the right, columns 16..19 of the square are in its shadow, 12..15 are not.
    const Case cases[] = {
        {"plain", false, false, false, Look::Source, Look::Source, Look::Effect},
        {"knockout", false, true, false, Look::Clear, Look::Clear, Look::Effect},
        {"hideObject", false, false, true, Look::Effect, Look::Clear, Look::Effect},
        {"inner", true, false, false, Look::Source, Look::Effect, Look::Clear},
        {"inner knockout", true, true, false, Look::Clear, Look::Effect, Look::Clear},
        {"inner hideObject", true, false, true, Look::Clear, Look::Effect, Look::Clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropShadowFilter f = hardShadow(4, 0);
        f.inner = c.inner;
        f.knockout = c.knockout;
        f.hideObject = c.hideObject;
        expectLooks(f, {{18, 16, c.shadedInside}, {13, 16, c.unshadedInside}, {22, 16, c.shadedOutside}});
    }
}

TEST(DropShadowFilter, OutsetsAddTheOffsetOnItsSide) {
    struct Case {
        double distance, angle, blur;
        bool inner, hideObject;
        Outsets expected;
    };
    // Each side gets the blur's reach, and the side the shadow moves towards also gets the offset,
    // rounded up. Blur 4 reaches (4 - 1) / 2 = 1.5, so 2 pixels; at 45 degrees the offset of 2.83
    // adds 3, giving 5 on the right and bottom. An inner shadow needs no margin.
    const Case cases[] = {
        {4, 45, 4, false, false, {2, 2, 5, 5}},
        {3, 180, 0, false, false, {3, 0, 0, 0}},
        {4, 90, 0, false, false, {0, 0, 0, 4}},
        {4, 270, 3, false, true, {1, 5, 1, 1}},
        {4, 45, 4, true, false, {}},
    };
    for (const Case& c : cases) {
        DropShadowFilter f;
        f.distance = c.distance;
        f.angle = c.angle;
        f.blurX = f.blurY = c.blur;
        f.inner = c.inner;
        f.hideObject = c.hideObject;
        const Outsets o = f.outsets();
        EXPECT_TRUE(o == c.expected) << "distance " << c.distance << " angle " << c.angle << ": " << o.left << ","
                                     << o.top << "," << o.right << "," << o.bottom;
    }
}

// Distances and angles from scripts can be anything: the shadow then stays in place or goes out of
// sight, and nothing overflows on the way (the sanitizer sweep runs this too).
TEST(DropShadowFilter, DistancesAndAnglesOutOfRangeMoveNothingOrGoOutOfSight) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double distance, angle;
        Look shadowAt22;
        Outsets expected;
    };
    // NaN and infinite values count as no offset, so the shadow hides under the square and the
    // outsets are empty. Huge finite distances are held to kMaxDistance, with a negative one
    // growing the opposite side. The last row is an ordinary shadow, proving that column 22 can
    // show one.
    const Case cases[] = {
        {nan, 0, Look::Clear, {}},
        {inf, 0, Look::Clear, {}},
        {-inf, 90, Look::Clear, {}},
        {4, nan, Look::Clear, {}},
        {4, inf, Look::Clear, {}},
        {1e300, 0, Look::Clear, {0, 0, int(FilterOffset::kMaxDistance), 0}},
        {-1e300, 0, Look::Clear, {int(FilterOffset::kMaxDistance), 0, 0, 0}},
        {4, 0, Look::Effect, {0, 0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " angle " << c.angle);
        const DropShadowFilter f = hardShadow(c.distance, c.angle);
        EXPECT_TRUE(f.outsets() == c.expected);
        expectLooks(f, {{16, 16, Look::Source}, {22, 16, c.shadowAt22}});
    }
}

}  // namespace
}  // namespace rt
