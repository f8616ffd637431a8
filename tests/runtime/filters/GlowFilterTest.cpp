/*
 * Checks a glow's placement, opacity and outsets by filtering a blue image in place and probing
 * pixels at known distances from its edges. Settings a test does not assign keep the filter's
 * defaults, so several expectations also pin those defaults. Placement is judged by lookOf's
 * coarse classes, while the opacity test compares whole pixel values.
 */
#include "runtime/filters/GlowFilter.h"

#include <gtest/gtest.h>

#include "runtime/filters/Argb.h"
#include "tests/runtime/filters/FilterTestImages.h"

namespace rt {
namespace {

using test::centredSquare;
using test::Look;
using test::lookOf;

constexpr uint32_t kBlue = 0xFF0000FF;

// Flags and the looks they give at (9, 16), (10, 16), (16, 16) and (1, 1), for a square at 10..21.
struct PlacementCase {
    bool inner;
    bool knockout;
    Look justOutside, insideEdge, centre, farAway;
};

TEST(GlowFilter, PlacesTheGlowByInnerAndKnockout) {
    // An inner glow is partial at the edge, so red mixes with the blue to give Blend; knockout
    // removes the blue and leaves plain Effect. The centre lies beyond the glow's reach from any
    // edge.
    const PlacementCase cases[] = {
        {false, false, Look::Effect, Look::Source, Look::Source, Look::Clear},
        {false, true, Look::Effect, Look::Clear, Look::Clear, Look::Clear},
        {true, false, Look::Clear, Look::Blend, Look::Source, Look::Clear},
        {true, true, Look::Clear, Look::Effect, Look::Clear, Look::Clear},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "inner " << c.inner << " knockout " << c.knockout);
        PixelImage img = centredSquare(32, 12, 0x0000FF);  // columns and rows 10..21
        // The colour is left at its default, which has to be a pure red for lookOf to report
        // Effect.
        GlowFilter glow;
        glow.inner = c.inner;
        glow.knockout = c.knockout;
        PixelBuffer buf = img.view();
        glow.apply(buf);
        EXPECT_STREQ(name(lookOf(img.at(9, 16), kBlue)), name(c.justOutside));
        EXPECT_STREQ(name(lookOf(img.at(10, 16), kBlue)), name(c.insideEdge));
        EXPECT_STREQ(name(lookOf(img.at(16, 16), kBlue)), name(c.centre));
        EXPECT_STREQ(name(lookOf(img.at(1, 1), kBlue)), name(c.farAway));
    }
}

TEST(GlowFilter, StrengthAndAlphaSetTheGlowOpacity) {
    struct Case {
        double strength, alpha;
        uint32_t expectedAlpha;
    };
    // Strength 255 lifts even faint coverage to full, so near and far pixels agree and alpha alone
    // sets the result: 0.5 * 255 = 127.5, rounded to 128. Strength 0 leaves nothing.
    const Case cases[] = {{255, 1, 255}, {255, 0.5, 128}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "strength " << c.strength << " alpha " << c.alpha);
        PixelImage img = centredSquare(32, 12, 0x0000FF);
        GlowFilter glow;
        glow.color = 0x00FF00;
        glow.strength = c.strength;
        glow.alpha = c.alpha;
        PixelBuffer buf = img.view();
        glow.apply(buf);
        // The outermost pixel the glow reaches is faint before strength.
        for (int x : {7, 9}) {
            const uint32_t p = img.at(x, 16);
            EXPECT_EQ(Argb::alpha(p), c.expectedAlpha) << "x " << x;
            // Nothing lies under the glow out here, so the whole pixel must be the premultiplied
            // glow colour, not just its alpha.
            EXPECT_EQ(p, Argb::premultiply(0x00FF00, c.expectedAlpha)) << "x " << x;
        }
        EXPECT_EQ(img.at(16, 16), kBlue);
    }
}

TEST(GlowFilter, InnerGlowLightsContentThatFillsTheBuffer) {
    // The image has no transparent pixel at all; the edges light up because everything beyond the
    // buffer counts as transparent.
    PixelImage img(16, 16, kBlue);
    GlowFilter glow;
    glow.inner = true;
    PixelBuffer buf = img.view();
    glow.apply(buf);
    for (auto [x, y] : {std::pair{0, 8}, {15, 8}, {8, 0}, {8, 15}})
        EXPECT_STREQ(name(lookOf(img.at(x, y), kBlue)), name(Look::Blend)) << x << "," << y;
    // The middle is farther from every edge than the glow reaches, so it stays untouched.
    EXPECT_EQ(img.at(8, 8), kBlue);
}

TEST(GlowFilter, OutsetsFollowTheBlurUnlessInner) {
    struct Case {
        double blurX, blurY;
        int quality;
        bool inner, knockout;
        Outsets expected;
    };
    // A pass reaches (blur - 1) / 2 pixels, rounded up, and passes add up: blur 10 gives 4.5, so
    // 5, and quality 2 makes it 10. Knockout changes what shows but not the reach; an inner glow
    // stays inside the source.
    const Case cases[] = {
        {6, 6, 1, false, false, {3, 3, 3, 3}},
        {2, 10, 2, false, false, {2, 10, 2, 10}},
        {6, 6, 1, false, true, {3, 3, 3, 3}},
        {6, 6, 1, true, false, {}},
        {0, 0, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        GlowFilter glow;
        glow.blurX = c.blurX;
        glow.blurY = c.blurY;
        glow.quality = c.quality;
        glow.inner = c.inner;
        glow.knockout = c.knockout;
        const Outsets o = glow.outsets();
        EXPECT_TRUE(o == c.expected) << c.blurX << "x" << c.blurY << " q" << c.quality << " inner " << c.inner
                                     << ": " << o.left << "," << o.top << "," << o.right << "," << o.bottom;
    }
}

}  // namespace
}  // namespace rt
