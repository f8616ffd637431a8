/*
 * Checks a Graphics object from four sides: the bounds it reports, the points it hits, the pixels
 * it renders through Cairo and the changes it announces to an owning Shape. The tests issue
 * drawing commands, then either query the object or paint it with renderOn onto a test::Surface
 * and probe single pixels. Colour expectations assume that a pixel is sampled at its centre, so
 * column 60 reads the drawing at x = 60.5; the gradient numbers and their tolerances follow from
 * that.
 */
#include "runtime/display/Graphics.h"

#include <cairo.h>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

// One drawing and the box it must report. An expected value of {} stands for the empty rectangle,
// as when nothing visible was drawn.
struct BoundsCase {
    const char* name;
    std::function<void(Graphics&)> draw;
    Rectangle expected;
};

class GraphicsBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

// The comparison allows 1e-6 because curve extremes and half line widths are floating-point
// results, not exact integers.
TEST_P(GraphicsBoundsTest, MatchesTheDrawing) {
    Graphics g;
    GetParam().draw(g);
    const Rectangle b = g.bounds(), e = GetParam().expected;
    EXPECT_NEAR(b.x, e.x, 1e-6);
    EXPECT_NEAR(b.y, e.y, 1e-6);
    EXPECT_NEAR(b.width, e.width, 1e-6);
    EXPECT_NEAR(b.height, e.height, 1e-6);
}

// A line widens the box by half its thickness on each side, ends included: thickness 10 on a line
// from x 0 to 100 gives x -5 to 105, hence width 110 and height 10. Thickness 0 counts as one
// unit, hence the 0.5 margins. Negative sizes are normalised: x 10 with width -30 covers -20 to
// 10. Circles are given by centre and radius, ellipses by the corner of their box. The last
// argument turns each name into the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Graphics, GraphicsBoundsTest,
    ::testing::Values(
        BoundsCase{"rect", [](Graphics& g) { g.beginFill(0xFF0000); g.drawRect(10, 20, 30, 40); }, {10, 20, 30, 40}},
        BoundsCase{"negativeRect", [](Graphics& g) { g.beginFill(0xFF0000); g.drawRect(10, 20, -30, -40); },
                   {-20, -20, 30, 40}},
        BoundsCase{"circle", [](Graphics& g) { g.beginFill(0); g.drawCircle(50, 50, 10); }, {40, 40, 20, 20}},
        BoundsCase{"ellipse", [](Graphics& g) { g.beginFill(0); g.drawEllipse(5, 0, 40, 20); }, {5, 0, 40, 20}},
        BoundsCase{"roundRect", [](Graphics& g) { g.beginFill(0); g.drawRoundRect(0, 0, 100, 50, 20); },
                   {0, 0, 100, 50}},
        // A quadratic peaks halfway towards its control point; a cubic at 3/4 of its control height.
        BoundsCase{"quadratic",
                   [](Graphics& g) { g.beginFill(0); g.moveTo(0, 0); g.curveTo(50, 100, 100, 0); },
                   {0, 0, 100, 50}},
        BoundsCase{"cubic",
                   [](Graphics& g) { g.beginFill(0); g.moveTo(0, 0); g.cubicCurveTo(0, 100, 100, 100, 100, 0); },
                   {0, 0, 100, 75}},
        BoundsCase{"thickLine", [](Graphics& g) { g.lineStyle(10); g.moveTo(0, 0); g.lineTo(100, 0); },
                   {-5, -5, 110, 10}},
        BoundsCase{"hairline", [](Graphics& g) { g.lineStyle(0); g.moveTo(0, 0); g.lineTo(100, 0); },
                   {-0.5, -0.5, 101, 1}},
        BoundsCase{"filledAndOutlined",
                   [](Graphics& g) { g.lineStyle(4); g.beginFill(0); g.drawRect(0, 0, 10, 10); }, {-2, -2, 14, 14}},
        BoundsCase{"twoFills",
                   [](Graphics& g) {
                       // The result must be the union of both squares, x 0 to 40 and y 0 to 50, so
                       // starting the second fill must not discard the extent of the first.
                       g.beginFill(0); g.drawRect(0, 0, 10, 10);
                       g.beginFill(0); g.drawRect(30, 40, 10, 10);
                   },
                   {0, 0, 40, 50}},
        // Segments with neither fill nor line only move the pen.
        BoundsCase{"penOnly", [](Graphics& g) { g.moveTo(5, 5); g.lineTo(50, 50); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsTest, HitTestFollowsFillsWithTheEvenOddRule) {
    Graphics g;
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 100, 100);
    // The point (50, 50) lies inside both rectangles of one fill, an even count, so it is outside
    // the filled area.
    g.drawRect(25, 25, 50, 50);  // same fill: a hole
    g.endFill();
    g.beginFill(0x00FF00);
    g.drawCircle(200, 50, 20);  // a fill of its own
    EXPECT_TRUE(g.hitTest({10, 10}));
    EXPECT_FALSE(g.hitTest({50, 50}));
    EXPECT_FALSE(g.hitTest({150, 50}));
    EXPECT_TRUE(g.hitTest({200, 50}));
    // The circle's box spans 180 to 220 by 30 to 70 and holds this point, but it is 17 units off
    // the centre both ways, about 24 in distance against a radius of 20.
    EXPECT_FALSE(g.hitTest({183, 33}));  // inside the circle's box, outside the circle
}

TEST(GraphicsTest, OverlappingFillsDoNotCancel) {
    Graphics g;
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 100, 100);
    // A new beginFill without endFill must start a separate path. If both squares shared one
    // even-odd path, (75, 75) would be enclosed twice and become a hole.
    g.beginFill(0x0000FF);
    g.drawRect(50, 50, 100, 100);
    EXPECT_TRUE(g.hitTest({75, 75}));
}

TEST(GraphicsTest, HitTestOnLines) {
    Graphics g;
    g.lineStyle(0);  // hairline: one unit for hit tests
    g.moveTo(0, 0);
    g.lineTo(100, 0);
    g.lineStyle(10);
    g.moveTo(0, 50);
    g.lineTo(100, 50);
    // The hairline reaches 0.5 to either side, so 0.3 hits and 3 misses. The thick line reaches 5
    // from y = 50, so 54 hits and 57 misses.
    EXPECT_TRUE(g.hitTest({50, 0.3}));
    EXPECT_FALSE(g.hitTest({50, 3}));
    EXPECT_TRUE(g.hitTest({50, 54}));
    EXPECT_FALSE(g.hitTest({50, 57}));
}

TEST(GraphicsTest, EndFillClosesAnOpenPath) {
    Graphics g;
    g.beginFill(0);
    g.moveTo(0, 0);
    g.lineTo(100, 0);
    g.lineTo(100, 100);
    g.beginFill(0);  // closes the triangle back to (0, 0)
    g.endFill();
    // The implied closing edge is the diagonal from (100, 100) to (0, 0). The filled half is where
    // x exceeds y, so (75, 25) is in and (25, 75) is out.
    EXPECT_TRUE(g.hitTest({75, 25}));
    EXPECT_FALSE(g.hitTest({25, 75}));
}

TEST(GraphicsTest, ClearRemovesEverythingAndTellsTheOwner) {
    Shape shape;
    Graphics& g = shape.graphics();
    g.lineStyle(2);
    g.beginFill(0xFF0000);
    g.drawRect(0, 0, 10, 10);
    ASSERT_FALSE(g.empty());
    // Read after the drawing calls, which may raise the version themselves, so that the increase
    // checked below can come from clear() alone.
    const uint64_t before = shape.renderVersion();
    g.clear();
    EXPECT_GT(shape.renderVersion(), before);
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(g.bounds().isEmpty());
    EXPECT_FALSE(g.hitTest({5, 5}));
    // The old styles are gone too: new segments draw nothing.
    g.moveTo(0, 0);
    g.lineTo(10, 10);
    EXPECT_TRUE(g.empty());
}

TEST(GraphicsTest, LineStyleWithoutThicknessEndsTheLine) {
    Graphics g;
    g.lineStyle(4);
    g.moveTo(0, 0);
    g.lineTo(10, 0);
    g.lineStyle();
    g.lineTo(100, 0);
    // The line ends at x = 10 plus half its thickness of 4, which is 12. Had the last segment kept
    // the style, the right edge would be 102.
    EXPECT_NEAR(g.bounds().right(), 12, 1e-9);
}

// Renders `g` on a transparent w x h surface.
void renderOn(const test::Surface& s, const Graphics& g) {
    // The context lives for this one call; destroying it drops its reference to the surface, which
    // stays with the caller for probing.
    cairo_t* cr = cairo_create(s.get());
    g.render(cr);
    cairo_destroy(cr);
}

TEST(GraphicsTest, RendersFillsLinesAndHoles) {
    Graphics g;
    g.beginFill(0xFF0000, 0.5);
    g.drawRect(0, 0, 40, 40);
    g.drawRect(10, 10, 20, 20);
    g.endFill();
    g.lineStyle(2, 0x0000FF);
    // Thickness 2 around y = 45 covers 44 to 46, so pixel row 45 is fully blue without
    // antialiasing and row 48 stays clear.
    g.moveTo(0, 45);
    g.lineTo(40, 45);
    test::Surface s(50, 50);
    renderOn(s, g);
    EXPECT_TRUE(test::pixelNear(s.at(5, 5), 0x80FF0000));
    EXPECT_TRUE(test::pixelNear(s.at(20, 20), 0));
    EXPECT_TRUE(test::pixelNear(s.at(20, 45), 0xFF0000FF));
    EXPECT_TRUE(test::pixelNear(s.at(20, 48), 0));
}

// Small fills go to Cairo's gradients, large ones to the renderer's own: both must agree.
class GraphicsGradientSizeTest : public ::testing::TestWithParam<int> {};

// Column 50 sits at about half way, where red and blue both come to 0x80. The end columns are
// sampled half a pixel inside the box, about 1.3 levels short of the pure colour, hence the
// tolerance of 4.
TEST_P(GraphicsGradientSizeTest, LinearGradientRunsAcrossItsBox) {
    const int h = GetParam();
    Graphics g;
    g.beginGradientFill(GradientType::Linear, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255},
                        Graphics::createGradientBox(100, h));
    g.drawRect(0, 0, 100, h);
    test::Surface s(100, h);
    renderOn(s, g);
    EXPECT_TRUE(test::pixelNear(s.at(0, h / 2), 0xFFFF0000, 4));
    EXPECT_TRUE(test::pixelNear(s.at(50, h / 2), 0xFF800080, 4));
    EXPECT_TRUE(test::pixelNear(s.at(99, h / 2), 0xFF0000FF, 4));
}

TEST_P(GraphicsGradientSizeTest, GradientFillKeepsItsHoles) {
    const int h = GetParam();
    Graphics g;
    g.beginGradientFill(GradientType::Radial, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255},
                        Graphics::createGradientBox(100, h));
    g.drawRect(0, 0, 100, h);
    // The second rectangle leaves a 2-unit rim at top and bottom; for h = 10 it covers y 2 to 8,
    // so the probed row 5 is inside it.
    g.drawRect(40, 2, 20, h - 4);
    test::Surface s(100, h);
    renderOn(s, g);
    EXPECT_EQ(s.at(50, h / 2), 0u);
    // Shifting by 24 leaves only alpha: the fill must be opaque here, whatever colour the radial
    // blend gives.
    EXPECT_EQ(s.at(30, h / 2) >> 24, 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(Graphics, GraphicsGradientSizeTest, ::testing::Values(10, 80));

struct SpreadCase {
    SpreadMethod spread;
    uint32_t at60, at75, at110;  // grey levels
};

class GraphicsSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(GraphicsSpreadTest, LinearGradientSpreadsPastItsBox) {
    // Black to white over x 0..50, drawn over 0..200.
    Graphics g;
    g.beginGradientFill(GradientType::Linear, {0x000000, 0xFFFFFF}, {1, 1}, {0, 255},
                        Graphics::createGradientBox(50, 40), GetParam().spread);
    g.drawRect(0, 0, 200, 40);
    test::Surface s(200, 40);
    renderOn(s, g);
    auto grey = [](uint32_t v) { return 0xFF000000 | v << 16 | v << 8 | v; };
    EXPECT_TRUE(test::pixelNear(s.at(60, 20), grey(GetParam().at60), 6));
    EXPECT_TRUE(test::pixelNear(s.at(75, 20), grey(GetParam().at75), 6));
    EXPECT_TRUE(test::pixelNear(s.at(110, 20), grey(GetParam().at110), 6));
}

// The box is 50 units wide and column 60 samples x = 60.5, which is 10.5 units into the second
// copy. Repeat gives 10.5 / 50 * 255, about 54. Reflect runs that copy backwards, so 39.5 / 50 *
// 255 gives about 201. Column 110 is 10.5 units into the third copy, which runs forwards in both
// modes, so both expect 54. Pad holds the end colour.
INSTANTIATE_TEST_SUITE_P(Graphics, GraphicsSpreadTest,
                         ::testing::Values(SpreadCase{SpreadMethod::Pad, 255, 255, 255},
                                           SpreadCase{SpreadMethod::Repeat, 54, 130, 54},
                                           SpreadCase{SpreadMethod::Reflect, 201, 125, 54}));

TEST(GraphicsTest, RotatedGradientBoxTurnsTheGradient) {
    Graphics g;
    g.beginGradientFill(GradientType::Linear, {0x000000, 0xFFFFFF}, {1, 1}, {0, 255},
                        Graphics::createGradientBox(100, 100, std::numbers::pi / 2));
    g.drawRect(0, 0, 100, 100);
    test::Surface s(100, 100);
    renderOn(s, g);
    // After a quarter turn the gradient runs down the y axis, so two columns far apart must match
    // on the top row.
    EXPECT_TRUE(test::pixelNear(s.at(10, 0), 0xFF000000, 4));
    EXPECT_TRUE(test::pixelNear(s.at(90, 0), 0xFF000000, 4));
    EXPECT_TRUE(test::pixelNear(s.at(10, 99), 0xFFFFFFFF, 4));
}

TEST(GraphicsTest, RadialGradientAndSpread) {
    Graphics g;
    // A 40-unit box, repeating: the colour cycles every 20 units from the centre.
    g.beginGradientFill(GradientType::Radial, {0xFFFFFF, 0x000000}, {1, 1}, {0, 255},
                        Graphics::createGradientBox(40, 40, 0, 30, 30), SpreadMethod::Repeat);
    g.drawRect(0, 0, 100, 100);
    test::Surface s(100, 100);
    renderOn(s, g);
    // The centre is (50, 50) and the radius 20. Column 69 is 19.5 units out, almost black; column
    // 71 is 21.5 out, 1.5 into the next cycle, so it is nearly white again.
    EXPECT_TRUE(test::pixelNear(s.at(50, 50), 0xFFFFFFFF, 12));
    EXPECT_TRUE(test::pixelNear(s.at(69, 50), 0xFF000000, 16));
    EXPECT_TRUE(test::pixelNear(s.at(71, 50), 0xFFF0F0F0, 16));
}

TEST(GraphicsTest, BitmapFillTilesOrStretches) {
    auto tile = std::make_shared<BitmapData>(2, 2, true, 0xFF00FF00);
    tile->setPixel32(0, 0, 0xFFFF0000);
    for (bool repeat : {true, false}) {
        Graphics g;
        // Scaling by 5 makes each bitmap pixel 5 units wide: x = 2 falls in the red column and x =
        // 7 in the green one.
        g.beginBitmapFill(tile, Matrix::createBox(5, 5), repeat);
        g.drawRect(0, 0, 40, 40);
        test::Surface s(40, 40);
        renderOn(s, g);
        EXPECT_TRUE(test::pixelNear(s.at(2, 2), 0xFFFF0000)) << repeat;
        EXPECT_TRUE(test::pixelNear(s.at(7, 2), 0xFF00FF00)) << repeat;
        // The tile repeats at 10 units, or its bottom right pixel stretches outwards.
        EXPECT_TRUE(test::pixelNear(s.at(12, 12), repeat ? 0xFFFF0000 : 0xFF00FF00)) << repeat;
    }
}

TEST(GraphicsTest, BitmapChangesReachTheOwner) {
    auto tile = std::make_shared<BitmapData>(2, 2);
    Shape shape;
    shape.graphics().beginBitmapFill(tile);
    shape.graphics().drawRect(0, 0, 10, 10);
    const uint64_t before = shape.renderVersion();
    // Only the bitmap is touched here, not the Shape, so the version can rise only if the change
    // travels through the fill that uses it.
    tile->setPixel32(0, 0, 0xFF123456);
    EXPECT_GT(shape.renderVersion(), before);
}

}  // namespace
}  // namespace rt
