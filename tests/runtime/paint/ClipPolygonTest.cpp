#include "runtime/paint/ClipPolygon.h"

#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

#include "runtime/paint/PolygonCoverage.h"
#include "runtime/paint/Pixels.h"
#include "runtime/paint/SpanBlend.h"

namespace rt {
namespace {

constexpr int kW = 64, kH = 48;

// Premultiplied pixels that vary in every channel, some of them translucent.
void fillPattern(cairo_surface_t* s, uint32_t seed, bool translucent) {
    const PixelBuffer px = Pixels::of(s);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = translucent && (x + y) % 3 == 0 ? 0x40 + (seed >> 26) : 0xFF;
            px.at(x, y) = a << 24 | SpanBlend::mul(seed >> 24, a) << 16 | SpanBlend::mul((seed >> 16) & 0xFF, a) << 8 |
                          SpanBlend::mul((seed >> 8) & 0xFF, a);
        }
    cairo_surface_mark_dirty(s);
}

struct Image {
    cairo_surface_t* s;
    explicit Image(uint32_t seed, bool translucent = true, int w = kW, int h = kH)
        : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
        fillPattern(s, seed, translucent);
    }
    ~Image() { cairo_surface_destroy(s); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

// The largest and the mean difference of two images over all channels.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference compare(cairo_surface_t* a, cairo_surface_t* b) {
    const PixelBuffer pa = Pixels::of(a), pb = Pixels::of(b);
    Difference d;
    long sum = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                const int e = std::abs(int((pa.at(x, y) >> shift) & 0xFF) - int((pb.at(x, y) >> shift) & 0xFF));
                d.largest = std::max(d.largest, e);
                sum += e;
            }
    d.mean = double(sum) / (pa.width * pa.height * 4);
    return d;
}

bool same(cairo_surface_t* a, cairo_surface_t* b) { return compare(a, b).largest == 0; }

enum class Kind { Image, Solid };

struct Case {
    std::string name;
    std::vector<Point> polygon;
};

// Cairo's antialiased clip samples each pixel on a grid (15 rows of it); ours is the exact area, so
// edge pixels may differ by up to a sixteenth and the rest hardly at all.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"curl quad", {{5.3, 2.1}, {50.7, 0}, {58.2, 44.9}, {2, 40.5}}},
        {"the same quad the other way round", {{2, 40.5}, {58.2, 44.9}, {50.7, 0}, {5.3, 2.1}}},
        {"box of whole pixels", {{8, 8}, {40, 8}, {40, 30}, {8, 30}}},
        {"box with fractional sides", {{8.5, 8.25}, {40.75, 8.25}, {40.75, 30.5}, {8.5, 30.5}}},
        {"thin sliver", {{10, 5}, {11, 40}, {12.5, 6}}},
        {"nearly horizontal edges", {{0, 10}, {64, 11.5}, {64, 30}, {0, 28}}},
        {"hexagon", {{20, 4}, {44, 4}, {56, 24}, {44, 44}, {20, 44}, {8, 24}}},
        {"over every side of the surface", {{-20, -10}, {30, -15}, {90, 60}, {-5, 70}}},
        {"tiny, inside one pixel", {{20.2, 20.2}, {20.6, 20.3}, {20.4, 20.7}}},
        {"off the surface", {{100, 100}, {120, 100}, {110, 130}}},
        {"points on one line", {{0, 0}, {10, 10}, {20, 20}}},
        {"corners far off the surface", {{-1e6, -1e6}, {1e6, -1e6}, {30, 1e6}}},
    };
    return table;
}

// Draws `kind` through the polygon on `target`, the first time Cairo's way, the second ours;
// `boxes` is the clip the context had before.
void drawBoth(cairo_surface_t* cairoTarget, cairo_surface_t* ours, const ClipPolygon& polygon, Kind kind,
              double alpha, const std::vector<cairo_rectangle_int_t>& boxes) {
    const Image source(7);
    const int sx = 3, sy = -2;
    const uint32_t color = 0xA0603010;  // premultiplied
    for (cairo_surface_t* target : {cairoTarget, ours}) {
        cairo_t* cr = cairo_create(target);
        for (const auto& b : boxes) cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        if (!boxes.empty()) cairo_clip(cr);
        if (target == ours) {
            const auto source2 = kind == Kind::Image ? ClipPolygon::Source::image(Pixels::of(source.s), sx, sy)
                                                      : ClipPolygon::Source::solid(color);
            EXPECT_TRUE(polygon.paint(cr, source2, alpha));
        } else {
            polygon.clip(cr);
            if (kind == Kind::Image)
                cairo_set_source_surface(cr, source.s, sx, sy);
            else
                cairo_set_source_rgba(cr, (color >> 16 & 0xFF) / 160.0, (color >> 8 & 0xFF) / 160.0,
                                      (color & 0xFF) / 160.0, 160 / 255.0);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_destroy(cr);
    }
}

TEST(ClipPolygonTest, PaintsAsCairoClipsThroughTheSamePolygon) {
    const std::vector<std::vector<cairo_rectangle_int_t>> clips = {{}, {{0, 0, 30, 48}, {30, 20, 34, 10}}};
    for (const Case& c : cases())
        for (Kind kind : {Kind::Image, Kind::Solid})
            for (double alpha : {1.0, 0.6})
                for (const auto& boxes : clips) {
                    SCOPED_TRACE(c.name + (kind == Kind::Image ? ", image" : ", colour") + ", alpha " +
                                 std::to_string(alpha) + (boxes.empty() ? "" : ", under two clip boxes"));
                    const auto polygon = ClipPolygon::convex(c.polygon);
                    ASSERT_TRUE(polygon);
                    const Image background(11), cairoWay(11), ourWay(11);
                    drawBoth(cairoWay.s, ourWay.s, *polygon, kind, alpha, boxes);
                    const Difference d = compare(cairoWay.s, ourWay.s);
                    EXPECT_LE(d.largest, 16);
                    // A faded colour is rounded once here and twice in Pixman: a level off inside.
                    EXPECT_LT(d.mean, kind == Kind::Solid && alpha < 1 ? 1.0 : 0.25);
                    // Only the polygon's pixels change, and Cairo agrees on whether any do.
                    EXPECT_EQ(same(ourWay.s, background.s), same(cairoWay.s, background.s));
                }
}

TEST(ClipPolygonTest, OpaqueSourceInsideIsCopiedExactly) {
    const auto polygon = ClipPolygon::convex({{4.5, 3.5}, {60, 6}, {50, 44}, {2, 40}});
    ASSERT_TRUE(polygon);
    const Image source(3, false), target(5);
    cairo_t* cr = cairo_create(target.s);
    ASSERT_TRUE(polygon->paint(cr, ClipPolygon::Source::image(Pixels::of(source.s), 0, 0), 1));
    cairo_destroy(cr);
    const PixelBuffer s = Pixels::of(source.s), t = Pixels::of(target.s);
    for (int y = 8; y < 38; ++y)
        for (int x = 12; x < 46; ++x) ASSERT_EQ(t.at(x, y), s.at(x, y)) << x << ", " << y;
}

// Beyond the range of Cairo's fixed point numbers: the surface lies wholly inside.
TEST(ClipPolygonTest, CornersFarBeyondAnySurface) {
    const auto polygon = ClipPolygon::convex({{-1e12, -1e12}, {1e12, -1e12}, {30, 1e12}});
    ASSERT_TRUE(polygon);
    const Image target(5);
    cairo_t* cr = cairo_create(target.s);
    EXPECT_TRUE(polygon->paint(cr, ClipPolygon::Source::solid(0xFF336699), 1));
    cairo_destroy(cr);
    const PixelBuffer t = Pixels::of(target.s);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(t.at(x, y), 0xFF336699u) << x << ", " << y;
}

TEST(ClipPolygonTest, CoverageAddsUpToTheArea) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto polygon = ClipPolygon::convex(c.polygon);
        ASSERT_TRUE(polygon);
        const ClipPolygon visible = polygon->intersection(*ClipPolygon::convex({{0, 0}, {kW, 0}, {kW, kH}, {0, kH}}));
        double area = 0;
        const auto& p = visible.points();
        for (size_t i = 0; i < p.size(); ++i)
            area += (p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y) / 2;
        PolygonCoverage coverage(polygon->points(), {0, 0, kW, kH});
        double sum = 0;
        int rounded = 0;  // pixels whose coverage was rounded
        for (int y = 0; y < kH; ++y)
            for (const auto& span : coverage.row(y)) {
                sum += span.cover ? 0 : span.constant / 255.0 * span.width;
                for (int i = 0; span.cover && i < span.width; ++i, ++rounded) sum += span.cover[i] / 255.0;
            }
        EXPECT_NEAR(sum, std::abs(area), 0.5 / 255 * rounded + 1e-9);
    }
}

// Sides that end exactly on the box's sides, where rounding lands a hair outside it.
TEST(ClipPolygonTest, CoverageOfPolygonsCutByTheBoxSides) {
    uint32_t seed = 12345;
    auto next = [&seed](double range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24) * range;
    };
    for (int n = 0; n < 2000; ++n) {
        double x0 = std::floor(next(kW)), x1 = std::floor(next(kW));
        if (x0 > x1) std::swap(x0, x1);
        // A shallow side running into the box's left side at a corner, and steep ones.
        const auto polygon = ClipPolygon::convex({{x0 + 10 + next(30), next(4)}, {x0, 6 + next(4)},
                                                  {x0 - next(3), kH + 2}, {x1 + 1 + next(10), kH + 2 - next(30)}});
        if (!polygon || polygon->empty()) continue;
        const DeviceRaster::Box box{int(x0), 3, int(x1) - int(x0) + 1, kH - 6};
        PolygonCoverage coverage(polygon->points(), box);
        double sum = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (const auto& span : coverage.row(y))
                for (int i = 0; i < span.width; ++i) {
                    ASSERT_GE(span.x, box.x);
                    ASSERT_LE(span.x + span.width, box.x + box.width);
                    sum += (span.cover ? span.cover[i] : span.constant) / 255.0;
                }
        const ClipPolygon visible = polygon->intersection(*ClipPolygon::convex(
            {{double(box.x), double(box.y)}, {double(box.x + box.width), double(box.y)},
             {double(box.x + box.width), double(box.y + box.height)}, {double(box.x), double(box.y + box.height)}}));
        double area = 0;
        const auto& p = visible.points();
        for (size_t i = 0; i < p.size(); ++i)
            area += (p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y) / 2;
        EXPECT_NEAR(sum, std::abs(area), 0.5 / 255 * 2 * (box.width + box.height) + 1e-6) << n;
    }
}

TEST(ClipPolygonTest, OnlyOneConvexLoopIsAClipPolygon) {
    EXPECT_FALSE(ClipPolygon::convex({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}));                // a dent
    EXPECT_FALSE(ClipPolygon::convex({{0, 0}, {10, 10}, {10, 0}, {0, 10}}));                        // a bow tie
    EXPECT_FALSE(ClipPolygon::convex({{0, 0}, {10, 3}, {2, 8}, {5, -3}, {8, 8}}));                  // a star
    EXPECT_FALSE(ClipPolygon::convex({{0, 0}, {10, 0}, {NAN, 5}}));
    EXPECT_TRUE(ClipPolygon::convex({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));                 // closed
    EXPECT_TRUE(ClipPolygon::convex({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}})->points().size() == 4);
    EXPECT_TRUE(ClipPolygon::convex({{1, 1}, {1, 1}})->empty());
    std::vector<Point> round;  // a circle of many sides is left to Cairo
    for (int i = 0; i < 100; ++i) round.push_back({std::cos(i * 0.0628), std::sin(i * 0.0628)});
    EXPECT_FALSE(ClipPolygon::convex(round));
}

// A mask may bend where it cannot show: a turned page's outline notches far below the page.
TEST(ClipPolygonTest, ConvexWithinABoxWhereTheWholeIsNot) {
    const Rectangle view(0, 0, 2048, 1536);
    const std::vector<Point> notched{{238.7, 0}, {2048, 0}, {2048, 2560}, {0, 2560}, {0, 2560}, {0, 2568}};
    ASSERT_FALSE(ClipPolygon::convex(notched));
    const auto inView = ClipPolygon::convexWithin(notched, view);
    ASSERT_TRUE(inView);
    // Three corners of the view and where the slanted side leaves its bottom edge.
    EXPECT_EQ(inView->points().size(), 4u);
    const Rectangle b = inView->bounds();
    EXPECT_NEAR(b.left(), 238.7 * (1 - 1536.0 / 2568), 1e-9);
    EXPECT_EQ(b.top(), 0);
    EXPECT_EQ(b.right(), 2048);
    EXPECT_EQ(b.bottom(), 1536);
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool convex;
    };
    const std::vector<Case> cases{
        // Both arms of a U in the box: cut apart, they join along its bottom side into more than they cover.
        {"two arms", {{0, 0}, {10, 0}, {10, 50}, {20, 50}, {20, 0}, {30, 0}, {30, 60}, {0, 60}}, false},
        {"dent inside", {{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}, false},
        {"dent outside", {{0, 0}, {30, 0}, {35, 20}, {40, 0}, {40, 40}, {0, 40}}, true},
        {"bow tie", {{0, 0}, {30, 30}, {30, 0}, {0, 30}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipPolygon::convexWithin(c.points, {0, 0, 30, 30}).has_value(), c.convex) << c.name;
    EXPECT_TRUE(ClipPolygon::convexWithin(notched, {3000, 0, 10, 10})->empty());
    EXPECT_FALSE(ClipPolygon::convexWithin({{0, 0}, {10, 0}, {NAN, 5}}, view));
}

TEST(ClipPolygonTest, IntersectionKeepsTheCommonPart) {
    const auto a = ClipPolygon::convex({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    const auto b = ClipPolygon::convex({{10, 30}, {10, 5}, {30, 5}, {30, 30}});  // the other way round
    const Rectangle r = a->intersection(*b).bounds();
    EXPECT_EQ(r, Rectangle(10, 5, 10, 15));
    EXPECT_TRUE(a->intersection(*ClipPolygon::convex({{40, 40}, {50, 40}, {45, 50}})).empty());
}

TEST(ClipPolygonTest, InsetAndInsidePixels) {
    const auto box = ClipPolygon::convex({{10, 10}, {30, 10}, {30, 20}, {10, 20}});
    EXPECT_EQ(box->inset(2).bounds(), Rectangle(12, 12, 16, 6));
    EXPECT_TRUE(box->inset(5).empty());  // thinner than twice the inset
    int from = 0, to = 0;
    EXPECT_TRUE(box->inside(10, from, to));
    EXPECT_EQ(from, 10);
    EXPECT_EQ(to, 30);
    EXPECT_FALSE(box->inside(20, from, to));  // the row below the box
    // A slanted side: only the pixels right of it on both the row's lines are wholly inside.
    const auto slanted = ClipPolygon::convex({{10, 0}, {40, 0}, {40, 40}, {0, 40}});
    ASSERT_TRUE(slanted->inside(20, from, to));
    EXPECT_EQ(from, 5);  // the side is at x 5 at the row's top, 4.75 at its bottom
    EXPECT_EQ(to, 40);
}

TEST(ClipPolygonTest, LeavesToCairoWhatItCannotComposite) {
    const auto polygon = ClipPolygon::convex({{2, 2}, {30, 4}, {20, 30}});
    const Image target(1);
    auto refuses = [&](const std::function<void(cairo_t*)>& setUp) {
        cairo_t* cr = cairo_create(target.s);
        setUp(cr);
        const bool painted = polygon->paint(cr, ClipPolygon::Source::solid(0xFF000000), 1);
        cairo_destroy(cr);
        return !painted;
    };
    const Image untouched(1);
    EXPECT_TRUE(refuses([](cairo_t* cr) { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }));
    EXPECT_TRUE(refuses([](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); }));
    EXPECT_TRUE(refuses([](cairo_t* cr) {
        cairo_arc(cr, 10, 10, 8, 0, 7);
        cairo_clip(cr);
    }));
    EXPECT_TRUE(same(target.s, untouched.s));
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    EXPECT_FALSE(polygon->paint(cr, ClipPolygon::Source::solid(0xFF000000), 1));
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
}

// A group's surface has a device offset: the polygon stays where it is on the device.
TEST(ClipPolygonTest, PaintsIntoAGroupAtItsPlace) {
    const auto polygon = ClipPolygon::convex({{20.5, 10}, {50, 12}, {40, 40}, {22, 35}});
    const Image cairoWay(2), ourWay(2);
    for (cairo_surface_t* target : {cairoWay.s, ourWay.s}) {
        cairo_t* cr = cairo_create(target);
        cairo_rectangle(cr, 16, 8, 40, 36);
        cairo_clip(cr);
        cairo_push_group(cr);
        if (target == ourWay.s) {
            EXPECT_TRUE(polygon->paint(cr, ClipPolygon::Source::solid(0xFF2040FF), 1));
        } else {
            polygon->clip(cr);
            cairo_set_source_rgb(cr, 0x20 / 255.0, 0x40 / 255.0, 1);
            cairo_paint(cr);
        }
        cairo_pop_group_to_source(cr);
        cairo_reset_clip(cr);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    EXPECT_LE(compare(cairoWay.s, ourWay.s).largest, 16);
    EXPECT_FALSE(same(ourWay.s, Image(2).s));
}

// The SSE2 and scalar runs must give the same sums as one pixel at a time.
TEST(ClipPolygonTest, SpanBlendIsPixmanOver) {
    // A translucent colour over a whole run and over single pixels gives the same sums.
    uint32_t run[9], single[9];
    for (int i = 0; i < 9; ++i) run[i] = single[i] = 0xFF000000u | uint32_t(i * 0x1F3B57);
    SpanBlend::solid(run, 0x80402010, 9, nullptr, 255);
    for (int i = 0; i < 9; ++i) SpanBlend::solid(single + i, 0x80402010, 1, nullptr, 255);
    EXPECT_TRUE(std::equal(run, run + 9, single));

    uint32_t dst[11], src[11], expected[11];
    uint8_t cover[11];
    for (int i = 0; i < 11; ++i) {
        const uint32_t a = i % 4 == 0 ? 255 : 37 * i % 256;
        src[i] = a << 24 | SpanBlend::mul(200, a) << 16 | SpanBlend::mul(17 * i, a) << 8 | SpanBlend::mul(90, a);
        dst[i] = 0x80402010u + uint32_t(i);
        cover[i] = uint8_t(i == 3 ? 255 : 23 * i);
    }
    uint32_t whole[11], each[11];  // a run at full coverage: eight at a time, then four, then one
    std::copy(dst, dst + 11, whole);
    std::copy(dst, dst + 11, each);
    SpanBlend::image(whole, src, 11, nullptr, 255, 255, 0);
    for (int i = 0; i < 11; ++i) SpanBlend::image(each + i, src + i, 1, nullptr, 255, 255, 0);
    EXPECT_TRUE(std::equal(whole, whole + 11, each));
    for (uint8_t alpha : {uint8_t(255), uint8_t(100)}) {
        uint32_t out[11];
        std::copy(dst, dst + 11, out);
        SpanBlend::image(out, src, 11, cover, 0, alpha, 0);
        for (int i = 0; i < 11; ++i) {
            const uint32_t s = SpanBlend::scale(src[i], SpanBlend::mul(cover[i], alpha));
            expected[i] = s + SpanBlend::scale(dst[i], 255 - (s >> 24));
            EXPECT_EQ(out[i], expected[i]) << i;
        }
    }
}

// One pass is the colour under painted, the image blended and the colour over painted, bit for bit:
// in runs of full coverage (eight at a time, four, then one), of one partial coverage, and of
// per-pixel coverage; each colour alone and both.
TEST(ClipPolygonTest, ImageBetweenColoursIsThePaintsInTurn) {
    constexpr int kN = 13;
    uint32_t src[kN], dst[kN];
    uint8_t cover[kN];
    for (int i = 0; i < kN; ++i) {
        const uint32_t a = i % 3 == 0 ? 255 : 29 * i % 256;
        src[i] = a << 24 | SpanBlend::mul(210, a) << 16 | SpanBlend::mul(19 * i, a) << 8 | SpanBlend::mul(70, a);
        dst[i] = 0xFF102030u + uint32_t(i * 0x010203);
        cover[i] = uint8_t(i == 2 ? 255 : 31 * i);
    }
    const std::optional<uint32_t> paper = 0xFFF0E8D8u, shade = 0x60102030u, none;
    for (const auto& [under, over] : {std::pair{paper, none}, std::pair{none, shade}, std::pair{paper, shade}})
        for (const bool perPixel : {false, true})
            for (const uint8_t constant : {uint8_t(255), uint8_t(90), uint8_t(0)})
                for (const uint8_t alpha : {uint8_t(255), uint8_t(102), uint8_t(1), uint8_t(0)})
                    for (const uint32_t alphaFill : {0u, 0xFF000000u})
                        for (const int n : {1, 4, 7, 11, kN}) {
                            SCOPED_TRACE(testing::Message()
                                         << "under " << bool(under) << ", over " << bool(over) << ", per pixel "
                                         << perPixel << ", constant " << int(constant) << ", alpha " << int(alpha)
                                         << ", fill " << alphaFill << ", " << n << " pixels");
                            const uint8_t* covers = perPixel ? cover : nullptr;
                            uint32_t inTurn[kN], onePass[kN];
                            std::copy(dst, dst + kN, inTurn);
                            std::copy(dst, dst + kN, onePass);
                            if (under) SpanBlend::solid(inTurn, *under, n, covers, constant);
                            SpanBlend::image(inTurn, src, n, covers, constant, alpha, alphaFill);
                            if (over) SpanBlend::solid(inTurn, *over, n, covers, constant);
                            SpanBlend::imageBetween(onePass, src, n, covers, constant, alpha, alphaFill, under, over);
                            EXPECT_TRUE(std::equal(onePass, onePass + kN, inTurn));
                        }
}

}  // namespace
}  // namespace rt
