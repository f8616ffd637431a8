/*
 * Checks the pure geometry of a page turn: where the fold, the moved page, the shadows and the
 * clip polygons lie for a given position of the lifted corner. Coordinates belong to a spread of
 * two pages, with x from 0 to 2W, the spine at W and y growing downwards from the top edge. Soft
 * pages go through curlFrame, which picks a kind of fold and may move the page to respect the
 * spine; hard pages go through hardFrame, which narrows and shears a board. The functions under
 * test are called with plain values, so the cases don't depend on each other.
 */
#include "engine/transitions/CurlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

constexpr double W = 500, H = 700;
// Button numbers run clockwise from the top left: 0 and 1 at the top, then 2 at the bottom right
// and 3 at the bottom left.
const CornerLocation kTopLeft = CornerLocation::ofButton(0), kTopRight = CornerLocation::ofButton(1),
                     kBottomRight = CornerLocation::ofButton(2), kBottomLeft = CornerLocation::ofButton(3);

double distance(CurlPoint a, CurlPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Casts a ray to the right of p and flips the answer at each edge it crosses, so an odd number of
// crossings means inside. The first comparison skips horizontal edges, which keeps the division
// from having a zero divisor. An empty polygon never enters the loop and gives false.
bool inside(const std::vector<CurlPoint>& polygon, CurlPoint p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const CurlPoint a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The shoelace formula: the cross products of neighbouring corners add up to twice the signed
// area. The absolute value makes the result independent of the direction in which the polygon is
// listed.
double area(const std::vector<CurlPoint>& polygon) {
    double twice = 0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        twice += polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y;
    return std::abs(twice) / 2;
}

// In these four cases even is true exactly when top and right differ, so diagonally opposite
// corners share it.
TEST(CurlGeometryTest, ButtonsNameTheirCorners) {
    EXPECT_EQ((CornerLocation{.top = true, .right = false, .even = true}), kTopLeft);
    EXPECT_EQ((CornerLocation{.top = true, .right = true, .even = false}), kTopRight);
    EXPECT_EQ((CornerLocation{.top = false, .right = true, .even = true}), kBottomRight);
    EXPECT_EQ((CornerLocation{.top = false, .right = false, .even = false}), kBottomLeft);
}

TEST(CurlGeometryTest, ACornerAtItsOwnPageCornerShowsNoCurl) {
    const CurlFrame f = curlFrame(W, H, kTopRight, {2 * W, 0});
    EXPECT_EQ(CurlFrame::Fold::Flat, f.fold);
    EXPECT_DOUBLE_EQ(0, f.rotation);
    EXPECT_EQ((CurlPoint{2 * W, 0}), f.edge1);
    EXPECT_EQ((CurlPoint{2 * W, H}), f.edge2);
    EXPECT_NEAR(0, area(f.lowerPolygon), 1e-9) << "nothing uncovered";
    // The turning page lies from 2W on, wholly outside its clip.
    for (double x : {2 * W + 10, 2.5 * W, 3 * W - 10})
        for (double y : {10.0, H / 2, H - 10}) EXPECT_FALSE(inside(f.upperPolygon, {x, y})) << x << ", " << y;
}

TEST(CurlGeometryTest, ACornerCarriedToTheFarCornerLooksLikeAFinishedTurn) {
    // The corner has moved from x = 2W to 0, so the fold stands halfway, on the spine at W, and
    // the whole right-hand page is uncovered.
    const CurlFrame f = curlFrame(W, H, kTopRight, {0, 0});
    EXPECT_DOUBLE_EQ(0, f.rotation);
    EXPECT_DOUBLE_EQ(W, f.edge1.x);
    EXPECT_DOUBLE_EQ(W, f.edge2.x);
    EXPECT_NEAR(W * H, area(f.lowerPolygon), 1e-6) << "the page below shows on the whole right side";
    for (double x : {10.0, W / 2, W - 10}) EXPECT_TRUE(inside(f.upperPolygon, {x, H / 2})) << "the turned page on the left";
}

TEST(CurlGeometryTest, AnOrdinaryCornerFoldsThroughTheOuterEdge) {
    // With W = 500 the corner goes from C (1000, 0) to P (250, 50). The point (x, 0) equally far
    // from both satisfies 1500x = 935,000, so x = 623.33, or 1.2467W. Seen from there, P lies
    // 373.33 to the left and 50 down, an angle of 7.628 degrees.
    const CurlFrame f = curlFrame(W, H, kTopRight, {W / 2, 0.1 * W});
    EXPECT_EQ(CurlFrame::Fold::OuterEdge, f.fold);
    EXPECT_NEAR(-7.628, f.rotation, 1e-3);
    EXPECT_NEAR(1.2467 * W, f.edge1.x, 1e-3 * W);
    EXPECT_DOUBLE_EQ(0, f.edge1.y);
    EXPECT_EQ((CurlPoint{W / 2, 0.1 * W}), f.page) << "neither limit moves the page";
}

TEST(CurlGeometryTest, ACornerAboveTheTopEdgeFoldsThroughTheBottomEdge) {
    // P is (750, -100) here. The bisector crosses the top edge at x = 855 and the bottom edge at x
    // = 575, still right of the spine. The uncovered part therefore has four corners: those two
    // points and the page's two outer ones.
    const CurlFrame f = curlFrame(W, H, kTopRight, {1.5 * W, -0.2 * W});
    EXPECT_EQ(CurlFrame::Fold::FarEdge, f.fold);
    EXPECT_GT(f.rotation, 0);
    EXPECT_DOUBLE_EQ(H, f.edge2.y) << "the fold leaves through the bottom edge";
    ASSERT_TRUE(f.edge3);
    EXPECT_EQ((CurlPoint{2 * W, H}), *f.edge3) << "the bottom corner on the outer side";
    EXPECT_EQ(4u, f.lowerPolygon.size());
}

TEST(CurlGeometryTest, TheFoldPivotsOnTheSpineRatherThanCrossIt) {
    // For P (250, -250) the plain bisector would meet the bottom edge at x = 350, beyond the spine
    // at 500. That would fold the bound edge, so the fold is pinned at the spine's bottom end and
    // the page can't follow the pointer exactly.
    const CurlFrame f = curlFrame(W, H, kTopRight, {0.5 * W, -0.5 * W});
    ASSERT_EQ(CurlFrame::Fold::SpineLimit, f.fold);
    EXPECT_DOUBLE_EQ(W, f.edge2.x);
    const double angle = f.rotation * M_PI / 180;
    // The fold leans by half the page's rotation and starts from (W, H), so over the height H it
    // moves H * tan(angle / 2) sideways. The next two checks swing the corner about that top point
    // at its original distance, 2W - edge1.x.
    EXPECT_NEAR(W + H * std::tan(angle / 2), f.edge1.x, 1e-9);
    EXPECT_NEAR(f.edge1.x + (f.edge1.x - 2 * W) * std::cos(angle), f.page.x, 1e-9);
    EXPECT_NEAR((f.edge1.x - 2 * W) * std::sin(angle), f.page.y, 1e-9);
    EXPECT_NEAR(distance(f.corner, f.edge1), distance(f.page, f.edge1), 1e-9) << "the corner swings about the fold";
}

TEST(CurlGeometryTest, ACornerPulledDownTheOuterEdgeStaysOnTheSpineCircle) {
    int circled = 0;
    for (double y = 0.05 * H; y < H; y += 0.05 * H)
        for (double x = 1.1 * W; x < 2 * W; x += 0.1 * W) {
            const CurlFrame f = curlFrame(W, H, kTopRight, {x, y});
            // Other kinds of fold turn up in this grid and have tests of their own.
            if (f.fold != CurlFrame::Fold::SpineCircle) continue;
            ++circled;
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_DOUBLE_EQ(x, f.page.x) << "the corner keeps its x";
            // The page's top edge is W long and held at the spine, so its corner can't get farther
            // than W from the spine's top end.
            EXPECT_NEAR(W, distance(f.page, {W, 0}), 1e-9) << "on the circle about the spine's top";
            EXPECT_DOUBLE_EQ(W, f.edge1.x);
        }
    // Keeps the test from passing without checks if no point of the grid reached this kind of
    // fold.
    EXPECT_GT(circled, 10);
}

TEST(CurlGeometryTest, AFlatFoldLiesHalfwayBetweenTheOuterEdgeAndTheCorner) {
    for (CornerLocation loc : {kTopLeft, kTopRight, kBottomLeft, kBottomRight}) {
        const double y = loc.top ? 0 : H;
        const double x = loc.right ? 1.2 * W : 0.8 * W;
        const CurlFrame f = curlFrame(W, H, loc, {x, y});
        EXPECT_EQ(CurlFrame::Fold::Flat, f.fold);
        // For a right-hand corner at 600 the fold is at (1000 + 600) / 2 = 800; for a left-hand
        // one at 400 it is at (0 + 400) / 2 = 200.
        EXPECT_DOUBLE_EQ((loc.right ? 2 * W + x : x) / 2, f.edge1.x);
        EXPECT_DOUBLE_EQ(f.edge1.x, f.edge2.x);
        EXPECT_DOUBLE_EQ(y, f.edge1.y);
    }
}

// Folding a page brings its corner C onto the lifted corner P: the fold is the perpendicular
// bisector of C and P. Where the spine holds the fold, the page moves so that E1 stays equidistant.
// Corners within the spread's width, above, on and below the page.
TEST(CurlGeometryTest, TheFoldLineIsThePerpendicularBisectorOfTheCornerAndItsPlace) {
    int checked = 0;
    for (CornerLocation loc : {kTopLeft, kTopRight, kBottomLeft, kBottomRight})
        for (int gx = 1; gx < 40; ++gx)
            for (int gy = -6; gy <= 26; ++gy) {
                // The steps are a twentieth of the page: x from 25 to 975 and y from -210 to 910,
                // so the outer edges of the spread themselves are left out.
                const CurlPoint at{gx * W / 20, gy * H / 20};
                const CurlFrame f = curlFrame(W, H, loc, at);
                SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
                EXPECT_NEAR(distance(f.corner, f.edge1), distance(f.page, f.edge1), 1e-6 * W);
                // Just these folds leave the page where the corner was put, so the second end of
                // the fold is tested for them alone. The spine-held ones keep equal distances at
                // the first end.
                if (f.fold == CurlFrame::Fold::OuterEdge || f.fold == CurlFrame::Fold::FarEdge ||
                    f.fold == CurlFrame::Fold::Flat) {
                    EXPECT_EQ(at, f.page);
                    EXPECT_NEAR(distance(f.corner, f.edge2), distance(f.page, f.edge2), 1e-6 * W);
                }
                ++checked;
            }
    EXPECT_EQ(4 * 39 * 33, checked);
}

TEST(CurlGeometryTest, ShadowsLieAlongTheFoldAtHalfThePageRotation) {
    for (CornerLocation loc : {kTopLeft, kTopRight, kBottomLeft, kBottomRight}) {
        const CurlFrame f = curlFrame(W, H, loc, {loc.right ? 1.3 * W : 0.7 * W, loc.top ? 0.2 * H : 0.8 * H});
        const double flip = loc.top ? 180 : 0;
        // The top shadow turns with its page; in spread coordinates both lie at half its rotation.
        EXPECT_NEAR(flip + f.rotation / 2, f.topShadow.rotation + f.rotation, 1e-9);
        EXPECT_NEAR(flip + f.rotation / 2, f.bottomShadow.rotation, 1e-9);
        EXPECT_DOUBLE_EQ(loc.left() ? f.edge1.x : f.edge1.x - W, f.bottomShadow.x) << "on the uncovered page, at E1";
        EXPECT_DOUBLE_EQ(f.edge1.y, f.bottomShadow.y);
    }
}

// The shadow alpha equals the corner's distance from its far edge in page widths, held at 1. The
// dark box appears below 0.2 of a width and reaches 0.6 at the far edge, so 0.1W gives 0.3.
// Left-hand corners measure from 2W: 1.9W behaves like 0.1W.
TEST(CurlGeometryTest, ShadowAndDarkBoxAlphasFollowTheTurningPage) {
    struct Case {
        CornerLocation loc;
        double x, shadow, dark;
    };
    const Case cases[] = {
        {kTopRight, 2 * W, 1, 0},         {kTopRight, W, 1, 0},
        {kTopRight, 0.5 * W, 0.5, 0},     {kTopRight, 0.2 * W, 0.2, 0},
        {kTopRight, 0.1 * W, 0.1, 0.3},   {kTopRight, 0, 0, 0.6},
        {kTopLeft, 0, 1, 0},              {kTopLeft, 1.5 * W, 0.5, 0},
        {kTopLeft, 1.8 * W, 0.2, 0},      {kTopLeft, 1.9 * W, 0.1, 0.3},
        {kBottomLeft, 2 * W, 0, 0.6},     {kBottomRight, 1.5 * W, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + (c.loc.right ? " right" : " left"));
        EXPECT_NEAR(c.shadow, curlShadowAlpha(W, c.loc, c.x), 1e-9);
        EXPECT_NEAR(c.dark, curlDarkAlpha(W, c.loc, c.x), 1e-9);
    }
}

TEST(CurlGeometryTest, HardPagesNarrowAndShearAboutTheSpine) {
    // A right-hand board at 1.5W: half as wide, its outer edge raised by the shear.
    HardFrame f = hardFrame(W, H, kTopRight, 1.5 * W);
    EXPECT_DOUBLE_EQ(0.5, f.scale);
    // b() is the arc tangent of the shear and not the shear itself: atan(-0.3904) is -0.3722.
    EXPECT_NEAR(-0.3904, f.skew, 1e-4);
    EXPECT_NEAR(-0.3722, f.b(), 1e-4);
    EXPECT_TRUE(f.wrapsFront);
    EXPECT_DOUBLE_EQ(W, f.x);
    EXPECT_DOUBLE_EQ(0, f.y);
    // The position is the spine plus the slanted length of the board's edge: 1 + sqrt(0.5 * 0.5 +
    // 0.3722 * 0.3722) = 1.6233 page widths. It differs from the 1.5W of the corner because the
    // shear lengthens the edge.
    EXPECT_NEAR(1.6233 * W, hardFlipPos(W, kTopRight, true, f.x, f.a(), f.b()), 1e-4 * W);

    // Upright: the scale held at 0.01 and the transform's shear at its limit.
    f = hardFrame(W, H, kTopLeft, W);
    EXPECT_DOUBLE_EQ(0.01, f.a());
    EXPECT_DOUBLE_EQ(-0.6, f.skew);
    EXPECT_NEAR(std::atan(-0.54), f.b(), 1e-12);
    EXPECT_FALSE(f.wrapsFront) << "past the spine the turning page shows";
    const double spineEdgeY = f.y + f.b() * -W;  // the board's spine edge, at content x = -W
    EXPECT_NEAR(-0.045 * W, spineEdgeY, 0.001 * W);

    // Before the spine the front page narrows from its outer edge; the spine edge stays put.
    f = hardFrame(W, H, kTopLeft, 0.4 * W);
    EXPECT_TRUE(f.wrapsFront);
    EXPECT_DOUBLE_EQ(0.6, f.scale);
    EXPECT_DOUBLE_EQ(0.4 * W, f.x);
    // A point at content x lands at y + b * x, so at the spine edge the vertical offset has to
    // cancel the shear.
    EXPECT_NEAR(0, f.y + f.b() * W, 1e-9) << "the spine edge at content x = W stays at the top";
    f = hardFrame(W, H, kBottomRight, 0.25 * W);
    EXPECT_FALSE(f.wrapsFront);
    EXPECT_DOUBLE_EQ(0.25 * W, f.x);
    // At 0.25W this is 0.7 * (500 - 0.3 - 125) / 500, about 0.525. Before the spine, at 1.2W, it
    // is held at zero.
    EXPECT_NEAR(0.7 * (W - 0.3 - 0.25 * W) / W, f.darkAlpha, 1e-12);
    EXPECT_DOUBLE_EQ(0, hardFrame(W, H, kBottomRight, 1.2 * W).darkAlpha);
    EXPECT_DOUBLE_EQ(hardFrame(W, H, kTopRight, 2 * W).scale, hardFrame(W, H, kTopRight, 3 * W).scale)
        << "the corner is held within the spread";
}

}  // namespace
}  // namespace engine
