#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "runtime/paint/PolygonCoverage.h"
#include "runtime/render/BandRegion.h"

namespace rt {
namespace {

// The shapes below are drawn for bands of 32 rows and scaled with the band height, so that they
// cross as many bands whatever it is.
constexpr double kUnit = BandRegion::kBandHeight / 32.0;
constexpr int kW = int(200 * kUnit), kH = int(150 * kUnit);
const Rectangle kView{0, 0, kW, kH};

ClipPolygon polygon(std::vector<Point> points) {
    for (Point& p : points) p = {p.x * kUnit, p.y * kUnit};
    return ClipPolygon::convex(points).value();
}

Rectangle box(double x, double y, double w, double h) { return {x * kUnit, y * kUnit, w * kUnit, h * kUnit}; }

// A box turned by `degrees` about its centre.
ClipPolygon turned(double cx, double cy, double w, double h, double degrees) {
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    std::vector<Point> points;
    for (const Point& p : {Point{-w / 2, -h / 2}, Point{w / 2, -h / 2}, Point{w / 2, h / 2}, Point{-w / 2, h / 2}})
        points.push_back({cx + p.x * c - p.y * s, cy + p.x * s + p.y * c});
    return polygon(points);
}

double areaOf(const std::vector<Rectangle>& rects) {
    double sum = 0;
    for (const Rectangle& r : rects) sum += r.width * r.height;
    return sum;
}

// Which pixels of the view the rectangles hold; false where two of them overlap.
bool paint(const std::vector<Rectangle>& rects, std::vector<bool>& in) {
    in.assign(kW * kH, false);
    for (const Rectangle& r : rects)
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x) {
                if (in[size_t(y * kW + x)]) return false;
                in[size_t(y * kW + x)] = true;
            }
    return true;
}

// The share of each pixel of the view that `p` covers (0..255).
std::vector<int> coverage(const ClipPolygon& p) {
    std::vector<int> out(kW * kH, 0);
    if (p.empty()) return out;
    PolygonCoverage cover(p.points(), {0, 0, kW, kH});
    for (int y = 0; y < kH; ++y)
        for (const auto& span : cover.row(y))
            for (int i = 0; i < span.width; ++i)
                out[size_t(y * kW + span.x + i)] = span.cover ? span.cover[i] : span.constant;
    return out;
}

// How far `p` lies from the sides of the polygon.
double distanceToSides(const ClipPolygon& polygon, Point p) {
    const auto& c = polygon.points();
    double best = INFINITY;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()], d = b - a;
        const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0, 1.0);
        best = std::min(best, Point::distance(p, {a.x + d.x * t, a.y + d.y * t}));
    }
    return best;
}

TEST(BandRegionTest, ABoxComesOutAsOneWholePixelRectangle) {
    struct Case {
        Rectangle box, expected;
    };
    const std::vector<Case> cases{
        {{10, 3, 20, 10}, {10, 3, 20, 10}},             // within one band
        {{10.5, 3.2, 20, 90.1}, {10, 3, 21, 91}},       // across bands, at fractions of a pixel
        {{-20, -5, 60, 400}, {0, 0, 40, kH}},           // cut by the view
        {{0, 0, kW, kH}, {0, 0, kW, kH}},
    };
    for (const Case& c : cases) {
        BandRegion region(kView);
        region.add(c.box);
        const auto rects = region.rectangles();
        ASSERT_EQ(rects.size(), 1u) << c.box.x << "," << c.box.y;
        EXPECT_EQ(rects[0], c.expected);
    }
    BandRegion outside(kView);
    outside.add(Rectangle{kW + 5, 0, 10, 10});
    EXPECT_TRUE(outside.rectangles().empty());
}

// Whatever lies beside the view, however far (a script may place an object anywhere), adds
// nothing; what reaches into it from far away adds only its part in the view.
TEST(BandRegionTest, WhatLiesFarBesideTheViewAddsNothing) {
    struct Case {
        const char* what;
        Rectangle box;
        std::vector<Rectangle> expected;
    };
    const std::vector<Case> cases{
        {"far right", {1e12, 10, 40, 20}, {}},
        {"far left", {-1e12, 10, 40, 20}, {}},
        {"right, past the int range", {3e9, 10, 40, 20}, {}},
        {"from far left into the view", {-1e12, 10, 1e12 + 30, 20}, {{0, 10, 30, 20}}},
        {"across the view from far away", {-1e12, 10, 2e12, 20}, {{0, 10, kW, 20}}},
    };
    for (const Case& c : cases) {
        BandRegion rects(kView), polygons(kView);
        rects.add(c.box);
        const Rectangle& b = c.box;
        polygons.add(ClipPolygon::convex({{b.left(), b.top()}, {b.right(), b.top()}, {b.right(), b.bottom()},
                                          {b.left(), b.bottom()}})
                         .value(),
                     0);
        EXPECT_EQ(rects.rectangles(), c.expected) << c.what;
        EXPECT_EQ(polygons.rectangles(), c.expected) << c.what << ", as a polygon";
    }
}

// Every pixel within `by` of the polygon is in the region, each once; a thin slanted strip costs
// far less than its bounding box.
TEST(BandRegionTest, APolygonHoldsEveryPixelNearIt) {
    struct Case {
        const char* what;
        ClipPolygon polygon;
        double by;
        double mostOfBox;  // the region's area at most this share of the grown bounding box
    };
    const std::vector<Case> cases{
        {"turned box", turned(100, 75, 80, 50, 30), 3, 1},
        {"slanted strip", polygon({{150, -10}, {160, -10}, {40, 160}, {30, 160}}), 3, 0.4},
        {"triangle past the view", polygon({{-40, 20}, {250, 60}, {90, 190}}), 0, 1},
        {"sliver", polygon({{20, 20.2}, {180, 20.4}, {180, 20.9}}), 2, 1},
    };
    for (const Case& c : cases) {
        BandRegion region(kView);
        region.add(c.polygon, c.by);
        std::vector<bool> in;
        ASSERT_TRUE(paint(region.rectangles(), in)) << c.what << ": rectangles overlap";
        // A pixel is near when the polygon covers some of it or its centre lies within `by`.
        const auto covered = coverage(c.polygon);
        int missed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = size_t(y * kW + x);
                const bool near = covered[i] > 0 || distanceToSides(c.polygon, {x + 0.5, y + 0.5}) <= c.by;
                if (near && !in[i]) ++missed;
            }
        EXPECT_EQ(missed, 0) << c.what;
        const Rectangle b = c.polygon.bounds();
        const Rectangle box = Rectangle{b.x - c.by, b.y - c.by, b.width + 2 * c.by, b.height + 2 * c.by}
                                  .intersection(kView);
        EXPECT_LE(areaOf(region.rectangles()), c.mostOfBox * (box.width + 2) * (box.height + 2)) << c.what;
    }
}

// Wherever the coverage of two outlines differs the region holds the pixel; between the
// outlines' edges, inside both, it need not.
TEST(BandRegionTest, WhereTwoOutlinesDifferIsInTheRegion) {
    struct Case {
        const char* what;
        ClipPolygon a, b;
        double mostShare;  // of the view
    };
    // Pages reach past the view, as the curl's outlines do.
    const ClipPolygon page = polygon({{100, -10}, {210, -10}, {210, 160}, {100, 160}});
    const std::vector<Case> cases{
        {"fold moved left", polygon({{100, -5}, {170, -5}, {150, 155}, {100, 155}}),
         polygon({{100, -5}, {166, -5}, {145.5, 155}, {100, 155}}), 0.25},
        {"fold turned", polygon({{-5, -5}, {120, -5}, {90, 155}, {-5, 155}}),
         polygon({{-5, -5}, {118, -5}, {96, 155}, {-5, 155}}), 0.25},
        {"a page and its flap's outline", page, turned(120, 70, 70, 120, 12), 1},
        {"apart", polygon({{5, 5}, {40, 5}, {40, 40}}), polygon({{150, 100}, {190, 100}, {190, 140}}), 1},
        {"the same", page, page, 0.25},
        {"one gone", page, ClipPolygon{}, 1},
    };
    for (const Case& c : cases) {
        BandRegion region(kView);
        region.addDifference(c.a, c.b, 3);
        std::vector<bool> in;
        ASSERT_TRUE(paint(region.rectangles(), in)) << c.what << ": rectangles overlap";
        const auto ca = coverage(c.a), cb = coverage(c.b);
        int missed = 0;
        for (size_t i = 0; i < in.size(); ++i)
            if (ca[i] != cb[i] && !in[i]) ++missed;
        EXPECT_EQ(missed, 0) << c.what;
        EXPECT_LE(areaOf(region.rectangles()), c.mostShare * kW * kH) << c.what;
    }
}

// Bands with the same intervals join: a slanted strip in a tall view still comes out as few
// rectangles per band, and two boxes side by side as two.
TEST(BandRegionTest, RectanglesJoinAcrossBands) {
    BandRegion region(kView);
    region.add(box(10, 10, 20, 120));
    region.add(box(100, 5, 30, 140));
    EXPECT_EQ(region.rectangles().size(), 2u);
    region.add(box(25, 60, 10, 10));
    const auto rects = region.rectangles();
    std::vector<bool> in;
    ASSERT_TRUE(paint(rects, in));
    auto at = [](double x, double y) { return size_t(int(y * kUnit) * kW + int(x * kUnit)); };
    EXPECT_TRUE(in[at(33, 65)]);
    EXPECT_FALSE(in[at(33, 20)]);
    EXPECT_LE(rects.size(), 5u);
}

// Many scattered changes come out as at most one rectangle a band, still holding every one of them.
TEST(BandRegionTest, ScatteredChangesComeOutAsWholeBands) {
    BandRegion region(kView);
    std::vector<Rectangle> dots;
    for (int y = 2; y + 3 < kH; y += 9)
        for (int x = 3; x + 3 < kW; x += 11) dots.push_back({double(x), double(y), 2.5, 2.5});
    for (const Rectangle& d : dots) region.add(d);
    const auto rects = region.rectangles();
    std::vector<bool> in;
    ASSERT_TRUE(paint(rects, in));
    EXPECT_LE(rects.size(), size_t(kH / BandRegion::kBandHeight + 1));
    for (const Rectangle& d : dots)
        for (int y = int(d.top()); y < int(std::ceil(d.bottom())); ++y)
            for (int x = int(d.left()); x < int(std::ceil(d.right())); ++x) ASSERT_TRUE(in[size_t(y * kW + x)]);

    BandRegion few(kView);
    for (size_t i = 0; i < 6; ++i) few.add(dots[i * 5]);
    EXPECT_EQ(few.rectangles().size(), 6u);
}

}  // namespace
}  // namespace rt
