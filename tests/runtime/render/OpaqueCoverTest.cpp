/*
 * Checks the rectangles that `OpaqueCover::collect` reports for display objects, by value and
 * against the pixels `Renderer` produces. A shared table pairs a builder for each object with the
 * covers expected of it. One test compares those lists exactly; another renders the same objects
 * over a clear stage and reads back the alpha of the covered pixels at two qualities. The last
 * test puts a block of non-zero bytes into `PixelStore`, makes a cached container draw into that
 * block, and compares the outcome with an uncached drawing. Its steps must keep their order, since
 * it tracks which memory the store holds.
 */
#include "runtime/render/OpaqueCover.h"

#include <cairo.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/paint/PixelStore.h"
#include "runtime/render/Renderer.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

// The covers in the table reach at most x = 115 and y = 91, so reading them back pixel by pixel
// stays inside a target of this size.
constexpr int kStageW = 128, kStageH = 100;

// With `T = Sprite` this gives a container that has a fill of its own and can still take children.
// The fill is left open, so a caller may go on drawing.
template <class T = Shape>
std::shared_ptr<T> filled(double x, double y, double w, double h, double alpha = 1) {
    auto s = std::make_shared<T>();
    s->graphics().beginFill(0x3366CC, alpha);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

// Returns the base type, so it comes last in a builder that still needs `graphics()` or
// `addChild`.
std::shared_ptr<DisplayObject> at(std::shared_ptr<DisplayObject> o, double x, double y) {
    o->setX(x);
    o->setY(y);
    return o;
}

// Leaves y at its default, which is why the expected covers of the scaled cases start at row 0. A
// negative `sx` mirrors: 40 wide at x = 50 then spans 10 to 50.
std::shared_ptr<DisplayObject> scaled(std::shared_ptr<DisplayObject> o, double x, double sx, double sy) {
    o->setX(x);
    o->setScaleX(sx);
    o->setScaleY(sy);
    return o;
}

// Keeps opaque pixels opaque, and draws its object through a cached surface.
std::shared_ptr<ConvolutionFilter> opaqueSharpen() {
    auto f = std::make_shared<ConvolutionFilter>();
    f->matrixX = f->matrixY = 3;
    // The weights add up to 1.4 - 4 * 0.1 = 1, so by themselves they neither raise nor lower an
    // even area.
    f->matrix = {0, -0.1, 0, -0.1, 1.4, -0.1, 0, -0.1, 0};
    return f;
}

// Joins the corners in the order given and lets the fill close the last one back to the first. The
// list must not be empty, as its first corner is read unconditionally.
std::shared_ptr<Shape> outline(const std::vector<Point>& corners) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(0xFFFFFF);
    s->graphics().moveTo(corners[0].x, corners[0].y);
    for (size_t i = 1; i < corners.size(); ++i) s->graphics().lineTo(corners[i].x, corners[i].y);
    s->graphics().endFill();
    return s;
}

// Upright on the left, slanting in from x = 70 at the top to x = 50 at the bottom (a curl's outline).
std::vector<Point> trapezoid() { return {{10, 10}, {70, 10}, {50, 50}, {10, 50}}; }
// The same with a notch cut into its top.
std::vector<Point> notch() { return {{10, 10}, {30, 10}, {35, 20}, {40, 10}, {70, 10}, {50, 50}, {10, 50}}; }

// A 60 x 40 opaque picture at (10, 10) in a container masked by `corners`.
std::shared_ptr<DisplayObject> maskedPicture(const std::vector<Point>& corners, bool cached) {
    auto c = std::make_shared<Sprite>();
    c->addChild(at(std::make_shared<Bitmap>(std::make_shared<BitmapData>(60, 40, false, 0xFF884422)), 10, 10));
    // The box of either outline is exactly the picture's, 10 to 70 by 10 to 50, so only the slant
    // or the notch cuts anything. The slanted side is at x = 70 - (y - 10) / 2: in rows 10 to 20
    // it is tightest at the bottom, x = 65, hence a cover 55 wide, and each band of ten rows below
    // loses 5 more.
    auto mask = outline(corners);
    // As a child of the container, the mask shares the picture's coordinates and moves along when
    // the container is placed.
    c->addChild(mask);
    c->setMask(mask);
    c->setCacheAsBitmap(cached);
    return c;
}

// `make` builds a new object on each call, so tests never share one. `covers` is in the
// coordinates of the object's parent and in the order `collect` appends them, because the lists
// are compared element by element.
struct Case {
    const char* what;
    std::function<std::shared_ptr<DisplayObject>()> make;
    std::vector<Rectangle> covers;
};

const std::vector<Case>& cases() {
    // Edges between pixels round inwards, so that partly covered pixels stay out. A width of 40 at
    // x = 10.4 spans 10.4 to 50.4, which leaves columns 11 to 50, 39 wide; scaled by 1.26 from x =
    // 3 it ends at 53.4, which leaves 50.
    static const std::vector<Case> all{
        {"upright at whole pixels", [] { return at(filled(0, 0, 40, 30), 10, 20); }, {{10, 20, 40, 30}}},
        {"at sub-pixel places", [] { return at(filled(0, 0, 40, 30), 10.4, 20.6); }, {{11, 21, 39, 29}}},
        {"drawn off the grid in its own space", [] { return at(filled(0.5, 0.25, 40, 30), 0, 0); },
         {{1, 1, 39, 29}}},
        {"scaled", [] { return scaled(filled(0, 0, 40, 30), 3, 1.5, 1.5); }, {{3, 0, 60, 45}}},
        {"scaled to a fraction of a pixel", [] { return scaled(filled(0, 0, 40, 30), 3, 1.26, 1.26); },
         {{3, 0, 50, 37}}},
        {"mirrored", [] { return scaled(filled(0, 0, 40, 30), 50, -1, 1); }, {{10, 0, 40, 30}}},
        {"rotated",
         [] {
             // A turned rectangle still contains upright ones, but none is expected to be
             // reported.
             auto s = at(filled(0, 0, 40, 30), 30, 10);
             s->setRotation(30);
             return s;
         },
         {}},
        {"a translucent fill", [] { return at(filled(0, 0, 40, 30, 0.99), 10, 20); }, {}},
        {"a faded shape",
         [] {
             auto s = at(filled(0, 0, 40, 30), 10, 20);
             s->setAlpha(0.5);
             return s;
         },
         {}},
        {"an opaque gradient",
         [] {
             // Both stops are opaque, yet a gradient is expected to yield no cover; the other
             // cases with fills use one solid colour.
             auto s = std::make_shared<Shape>();
             s->graphics().beginGradientFill(GradientType::Linear, {0xFF0000, 0x0000FF}, {1, 1}, {0, 255},
                                             Graphics::createGradientBox(40, 30));
             s->graphics().drawRect(0, 0, 40, 30);
             return at(s, 10, 20);
         },
         {}},
        {"two fills side by side",
         [] {
             // Together the halves fill 40 x 30 without a gap; the expected result is still
             // nothing, as for other drawings of more than one fill.
             auto s = filled(0, 0, 20, 30);
             s->graphics().beginFill(0x3366CC);
             s->graphics().drawRect(20, 0, 20, 30);
             return at(s, 10, 20);
         },
         {}},
        {"a line around the fill",
         [] {
             auto s = std::make_shared<Shape>();
             s->graphics().lineStyle(1, 0x000000, 0.2);
             s->graphics().beginFill(0x3366CC);
             s->graphics().drawRect(0, 0, 40, 30);
             return at(s, 10, 20);
         },
         {}},
        {"a rounded rectangle",
         [] {
             auto s = std::make_shared<Shape>();
             s->graphics().beginFill(0x3366CC);
             s->graphics().drawRoundRect(0, 0, 40, 30, 6);
             return at(s, 10, 20);
         },
         {}},
        // A child inside the container's own rectangle adds nothing; one reaching out of it does.
        {"a container's own fill under its children",
         [] {
             // Placed at y = 6.5, the container's fill spans rows 6.5 to 86.5, so whole rows 7 to
             // 86 remain, 79 of them. The second child spans 95 to 115 by 76.5 to 91.5, which
             // gives {95, 77, 20, 14}.
             auto c = filled<Sprite>(0, 0, 100, 80);
             c->addChild(at(filled(0, 0, 20, 20), 10, 10));
             c->addChild(at(filled(0, 0, 20, 15), 90, 70));
             return at(c, 5, 6.5);
         },
         {{5, 7, 100, 79}, {95, 77, 20, 14}}},
        {"a container's own fill cut by its box mask",
         [] {
             auto c = filled<Sprite>(0, 0, 100, 80);
             // Moved by (5, 6), the mask spans 25 to 55.5 by 16 to 56; the half column at its
             // right edge is dropped, leaving 30 x 40.
             auto mask = filled(20, 10, 30.5, 40);
             c->addChild(mask);
             c->setMask(mask);
             return at(c, 5, 6);
         },
         {{25, 16, 30, 40}}},
        // Through a convex mask, in four bands of rows, what it lets through wholly in each band's
        // first and last rows.
        {"an opaque bitmap cut by a slanted mask", [] { return maskedPicture(trapezoid(), false); },
         {{10, 10, 55, 10}, {10, 20, 50, 10}, {10, 30, 45, 10}, {10, 40, 40, 10}}},
        {"an opaque bitmap in a cached container cut by a slanted mask",
         [] { return maskedPicture(trapezoid(), true); },
         {{11, 11, 52, 9}, {11, 20, 47, 10}, {11, 30, 43, 9}, {11, 39, 38, 10}}},
        {"an opaque bitmap cut by a mask that is not convex", [] { return maskedPicture(notch(), false); }, {}},
        {"a masked picture placed beyond any surface", [] { return at(maskedPicture(trapezoid(), false), 1e12, 1e12); },
         {}},
        // A cached surface that moves may show up to half a pixel off until it comes to rest.
        {"a cached shape",
         [] {
             // The fill spans 10 to 50. Allowing half a pixel either way leaves 10.5 to 49.5 as
             // certain, and rounding inwards gives 11 to 49, 38 wide.
             auto s = at(filled(0, 0, 40, 30), 10, 20);
             s->setCacheAsBitmap(true);
             return s;
         },
         {{11, 21, 38, 28}}},
        {"a shape in a filtered container",
         [] {
             auto c = std::make_shared<Sprite>();
             c->addChild(filled(0, 0, 40, 30));
             c->setFilters({opaqueSharpen()});
             return at(c, 10, 20);
         },
         {{11, 21, 38, 28}}},
        {"an opaque bitmap in a cached container",
         [] {
             auto c = std::make_shared<Sprite>();
             c->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(40, 30, false, 0xFF884422)));
             c->setCacheAsBitmap(true);
             return at(c, 10, 20);
         },
         {{11, 21, 38, 28}}},
    };
    return all;
}

TEST(OpaqueCoverTest, CollectsTheUprightOpaqueRectanglesOfSolidFills) {
    for (const Case& c : cases()) {
        const auto o = c.make();
        std::vector<Rectangle> covers;
        // The object's own matrix is passed in, so its placement is part of the result although it
        // has no parent here.
        OpaqueCover::collect(*o, o->matrix(), covers);
        EXPECT_EQ(covers, c.covers) << c.what;
    }
}

// What a cover claims, the drawing paints: every pixel in it comes out opaque over a clear target,
// antialiased or not.
TEST(OpaqueCoverTest, EveryPixelOfACoverIsPaintedOpaque) {
    for (const StageQuality quality : {StageQuality::High, StageQuality::Low}) {
        for (const Case& c : cases()) {
            auto stage = Stage::create(kStageW, kStageH);
            stage->setQuality(quality);
            stage->addChild(c.make());
            Renderer renderer;
            // Over an opaque background each pixel would have alpha 0xFF, and the check below
            // would hold whatever was drawn.
            renderer.setBackgroundColor(0x00000000);
            test::Surface target(kStageW, kStageH);
            renderer.render(*stage, target.get());
            std::vector<Rectangle> covers;
            // Collecting from the stage brings the covers out in target coordinates, as the
            // rendering does. Cases without covers read no pixels here.
            OpaqueCover::collect(*stage, stage->matrix(), covers);
            for (const Rectangle& r : covers)
                for (int y = int(r.top()); y < int(r.bottom()); ++y)
                    for (int x = int(r.left()); x < int(r.right()); ++x)
                        ASSERT_EQ(target.at(x, y) >> 24, 0xFFu)
                            << c.what << " at " << x << "," << y << (quality == StageQuality::Low ? ", low" : "");
        }
    }
}

// A cached surface takes memory released earlier, whose old pixels show wherever its clearing leaves
// some that the drawing does not paint over: the cached drawing must look as the drawing does.
TEST(OpaqueCoverTest, ACachedSurfaceIsClearedWhereItsCoversDoNotPaint) {
    constexpr int kW = 640, kH = 560;
    auto make = [](bool cached) {
        auto c = filled<Sprite>(0, 0, 600, 520);
        // The left edge at -6.5 makes the container 606.5 x 520. Rounded up to 607 columns, with
        // two pixels on each side, that is the 611 x 524 used for `bytes` below.
        c->addChild(filled(-6.5, 300, 40, 30, 0.5));  // reaching out of the fill, translucent
        c->setCacheAsBitmap(cached);
        return at(c, 12, 10);
    };
    auto draw = [&](bool cached, test::Surface& target) {
        auto stage = Stage::create(kW, kH);
        stage->addChild(make(cached));
        Renderer renderer;
        renderer.setBackgroundColor(0xFF000000);
        renderer.render(*stage, target.get());
        return stage;  // holding the cached surface
    };
    // The surface of the cached container: its bounds and two pixels around.
    const size_t bytes = size_t(611) * 4 * 524;
    ASSERT_GE(bytes, PixelStore::kMinBytes);
    unsigned char* old = PixelStore::instance().take(bytes);
    // The block must be filled before it is given back, since the store owns it afterwards. Any of
    // these bytes left in the cached surface would show up as a colour the scene does not contain.
    std::fill_n(old, bytes, 0xAB);
    PixelStore::instance().give(old, bytes);
    const size_t kept = PixelStore::instance().keptBytes();
    test::Surface cached(kW, kH), drawn(kW, kH);
    // The returned stage is kept alive because it holds the cached surface; letting it go could
    // hand the memory back before the count below is read.
    const auto holding = draw(true, cached);
    // A drop of exactly `bytes` shows that the cache took the prepared block. With other memory,
    // the comparison below would say nothing about clearing.
    ASSERT_EQ(PixelStore::instance().keptBytes(), kept - bytes) << "the cache took other memory";
    draw(false, drawn);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_TRUE(test::pixelNear(cached.at(x, y), drawn.at(x, y), 1)) << x << "," << y;
}

}  // namespace
}  // namespace rt
