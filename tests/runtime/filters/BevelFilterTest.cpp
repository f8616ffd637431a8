/*
 * Applies bevels to a mid-grey square and looks at a few pixels inside, at the centre and outside,
 * since which side turns lighter or darker matters more here than exact values. Separate tests pin
 * the exact colours at full strength and the margins the effect needs around its source.
 */
#include "runtime/filters/BevelFilter.h"

#include <gtest/gtest.h>

#include "runtime/filters/Argb.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

using test::centredSquare;

// Matches the 0x808080 squares drawn below, as an opaque ARGB pixel.
constexpr uint32_t kGrey = 0xFF808080;

// How a probed pixel compares with the mid-grey source.
enum class Shade { Clear, Source, Lighter, Darker };

// Turns a shade into a word, so that a failed comparison prints "lighter" or "darker" instead of a
// number.
const char* name(Shade s) {
    switch (s) {
        case Shade::Clear: return "clear";
        case Shade::Source: return "source";
        case Shade::Lighter: return "lighter";
        case Shade::Darker: return "darker";
    }
    return "?";
}

Shade shadeOf(uint32_t p) {
    // Exact equality comes first: the untouched source would otherwise fall through to the
    // comparison below and count as Darker.
    if (p == kGrey) return Shade::Source;
    const uint32_t a = Argb::alpha(p);
    // Must precede the comparison, where a clear pixel would give 0 > 0 and be called Darker.
    if (a == 0) return Shade::Clear;
    // Compares the unpremultiplied red with 0x80 without dividing. Red 100 at alpha 128 gives
    // 25500 > 16384, so it is Lighter, although 100 itself is below 0x80.
    return Argb::red(p) * 255 > 0x80 * a ? Shade::Lighter : Shade::Darker;
}

struct Case {
    BevelFilter::Type type;
    bool knockout;
    double angle;
    Shade topLeftInside, bottomRightInside, centre, topLeftOutside, bottomRightOutside;
};

TEST(BevelFilter, LightsTheSideFacingTheLightAndShadesTheOther) {
    using T = BevelFilter::Type;
    // Turning the angle from 45 to 225 must swap the lit and shaded corners. Knockout clears the
    // source, yet an inner bevel still shows on the inside.
    const Case cases[] = {
        {T::Inner, false, 45, Shade::Lighter, Shade::Darker, Shade::Source, Shade::Clear, Shade::Clear},
        {T::Inner, false, 225, Shade::Darker, Shade::Lighter, Shade::Source, Shade::Clear, Shade::Clear},
        {T::Outer, false, 45, Shade::Source, Shade::Source, Shade::Source, Shade::Lighter, Shade::Darker},
        {T::Full, false, 45, Shade::Lighter, Shade::Darker, Shade::Source, Shade::Lighter, Shade::Darker},
        {T::Inner, true, 45, Shade::Lighter, Shade::Darker, Shade::Clear, Shade::Clear, Shade::Clear},
        {T::Outer, true, 45, Shade::Clear, Shade::Clear, Shade::Clear, Shade::Lighter, Shade::Darker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " knockout " << c.knockout << " angle "
                                        << c.angle);
        PixelImage img = centredSquare(32, 12, 0x808080);  // columns and rows 10..21
        BevelFilter bevel;
        bevel.type = c.type;
        bevel.knockout = c.knockout;
        bevel.angle = c.angle;
        PixelBuffer buf = img.view();
        bevel.apply(buf);
        // The inside probes lie one pixel in from the corners at 10 and 21, the outside ones two
        // pixels out, and the centre is far enough in to keep the source colour.
        EXPECT_STREQ(name(shadeOf(img.at(11, 11))), name(c.topLeftInside));
        EXPECT_STREQ(name(shadeOf(img.at(20, 20))), name(c.bottomRightInside));
        EXPECT_STREQ(name(shadeOf(img.at(16, 16))), name(c.centre));
        EXPECT_STREQ(name(shadeOf(img.at(8, 8))), name(c.topLeftOutside));
        EXPECT_STREQ(name(shadeOf(img.at(23, 23))), name(c.bottomRightOutside));
        EXPECT_EQ(img.at(0, 0), 0u);
    }
}

TEST(BevelFilter, UsesTheChosenColoursAndAlphas) {
    PixelImage img = centredSquare(32, 12, 0x808080);
    BevelFilter bevel;
    bevel.type = BevelFilter::Type::Outer;
    bevel.highlightColor = 0xFF0000;
    bevel.shadowColor = 0x0000FF;
    // With the shadow's alpha at zero the lower right must stay fully clear, while the high
    // strength drives the highlight to opaque red.
    bevel.shadowAlpha = 0;
    bevel.strength = 255;
    PixelBuffer buf = img.view();
    bevel.apply(buf);
    EXPECT_EQ(img.at(8, 8), 0xFFFF0000);
    EXPECT_EQ(img.at(23, 23), 0u);
}

TEST(BevelFilter, OutsetsReachBothWaysUnlessInner) {
    struct OutsetCase {
        BevelFilter::Type type;
        double distance, angle, blur;
        Outsets expected;
    };
    using T = BevelFilter::Type;
    // At 45 degrees a distance of 4 moves about 2.83 along each axis, and the blur adds its
    // spread, which the expected 5 covers. At angle 0 without blur only left and right grow, by 4
    // each.
    const OutsetCase cases[] = {
        {T::Inner, 4, 45, 4, {}},
        {T::Outer, 4, 45, 4, {5, 5, 5, 5}},
        {T::Full, 4, 0, 0, {4, 0, 4, 0}},
    };
    for (const OutsetCase& c : cases) {
        BevelFilter bevel;
        bevel.type = c.type;
        bevel.distance = c.distance;
        bevel.angle = c.angle;
        bevel.blurX = bevel.blurY = c.blur;
        const Outsets o = bevel.outsets();
        EXPECT_TRUE(o == c.expected) << "type " << int(c.type) << ": " << o.left << "," << o.top << "," << o.right
                                     << "," << o.bottom;
    }
}

}  // namespace
}  // namespace rt
