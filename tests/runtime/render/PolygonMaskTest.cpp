// Content under four-sided masks, as the page curl clips its pages, is composited by the span filler
// into ARGB32 targets; an RGB24 target leaves all of it to Cairo's clip, which gives the reference.
#include <cairo.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/paint/Pixels.h"
#include "runtime/render/Renderer.h"

namespace rt {
namespace {

// The side of both the stage and the target. The masks are laid out for it, and one of them
// reaches past it on purpose.
constexpr int kSize = 96;

// Serves as a mask, so the fill colour is of no account. The path is left open for the fill to
// close, and `points` must hold at least one point.
std::shared_ptr<Shape> polygon(const std::vector<Point>& points) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(0);
    s->graphics().moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) s->graphics().lineTo(points[i].x, points[i].y);
    return s;
}

// None of the four sides is upright or level, so each crosses pixels partway and gives edges where
// the two ways of drawing can differ. Its box is 6 to 80 by 6 to 88.
std::shared_ptr<Shape> quad() { return polygon({{14.5, 6}, {80, 10.25}, {70, 88}, {6, 70.5}}); }

std::shared_ptr<Bitmap> picture(bool transparent = false) {
    auto data = std::make_shared<BitmapData>(64, 64, transparent);
    const PixelBuffer px = Pixels::of(data->surface());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // With `transparent`, tiles of 8 x 8 pixels alternate between opaque and half
            // transparent, like a chessboard.
            const uint32_t a = transparent && (x / 8 + y / 8) % 2 ? 0x80 : 0xFF;
            // Colours are stored multiplied by alpha, as Cairo expects. At x = 32 red is 128 in an
            // opaque tile and 32 * 4 * 128 / 255 = 64 in a translucent one. The largest value
            // before that is 63 * 4 = 252, so no channel exceeds its alpha.
            px.at(x, y) = a << 24 | (x * 4 * a / 255) << 16 | (y * 4 * a / 255) << 8 | ((x ^ y) * 4 * a / 255);
        }
    // The pixels were written straight into the surface and not through the bitmap's methods, so
    // the change has to be announced before anything draws it.
    data->markChanged();
    return std::make_shared<Bitmap>(data, PixelSnapping::Auto, true);
}

std::shared_ptr<Shape> gradient() {
    auto s = std::make_shared<Shape>();
    // Both ends are translucent, so the background takes part in the result along the whole
    // gradient.
    s->graphics().beginGradientFill(GradientType::Linear, {0x000000, 0x2040FF}, {0.8, 0.1}, {0, 255},
                                    Graphics::createGradientBox(90, 90));
    s->graphics().drawRect(0, 0, 90, 90);
    s->setRotation(12);
    s->setX(10);
    return s;
}

// An opaque picture, turned, under a four-sided mask: what hides the content beneath it.
std::shared_ptr<Sprite> turnedFlap() {
    auto flap = std::make_shared<Sprite>();
    auto front = picture();
    front->setRotation(15);
    front->setX(30);
    flap->addChild(front);
    // The flap itself is neither moved nor turned, so these corners can be read as stage
    // coordinates.
    flap->setMask(polygon({{28, 4}, {90, 20}, {80, 90}, {20, 70}}));
    return flap;
}

// `build` runs twice for each scene, on a new stage for each target format, and must produce the
// same content both times or the comparison means nothing.
struct Scene {
    std::string name;
    std::function<void(Stage&)> build;
    bool throughFiller = true;  // false: nothing in it goes through the span filler
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> table = {
        {"a rotated smoothed picture",
         [](Stage& stage) {
             auto p = picture();
             p->setRotation(20);
             p->setX(30);
             p->setScaleX(1.3);
             p->setMask(quad());
             stage.addChild(p);
         }},
        {"a filtered picture from its cache, translucent",
         [](Stage& stage) {
             auto p = picture(true);
             auto blur = std::make_shared<BlurFilter>();
             blur->blurX = blur->blurY = 2;
             p->setFilters({blur});
             // Half a pixel off the grid, unlike the scene placed at whole pixels below.
             p->setX(10.5);
             p->setY(12);
             p->setMask(quad());
             stage.addChild(p);
         }},
        {"a rotated picture under a mask that bends only outside the stage",
         [](Stage& stage) {
             auto p = picture();
             p->setRotation(20);
             p->setX(30);
             p->setScaleX(1.3);
             // Six corners with a dent at (30, 130), but the last three corners lie below the
             // stage's last row, 95. What remains of the outline on the stage is convex.
             p->setMask(polygon({{14.5, 6}, {80, 10.25}, {70, 88}, {40, 140}, {30, 130}, {20, 140}}));
             stage.addChild(p);
         }},
        {"a picture placed at whole pixels",
         [](Stage& stage) {
             auto p = picture(true);
             p->setX(20);
             p->setY(4);
             p->setMask(quad());
             stage.addChild(p);
         }},
        {"a faded box of one colour",
         [](Stage& stage) {
             auto s = std::make_shared<Shape>();
             s->graphics().beginFill(0x102030);
             s->graphics().drawRect(0, 0, kSize, kSize);
             s->setAlpha(0.25);
             s->setMask(quad());
             stage.addChild(s);
         }},
        {"a rotated gradient",
         [](Stage& stage) {
             auto s = gradient();
             s->setMask(quad());
             stage.addChild(s);
         }},
        {"masks inside masks",
         [](Stage& stage) {
             auto holder = std::make_shared<Sprite>();
             auto p = picture();
             p->setScaleX(1.5);
             p->setScaleY(1.5);
             p->setMask(polygon({{0, 40}, {90, 0}, {96, 60}, {30, 96}}));
             holder->addChild(p);
             // The inner mask goes into the same container as its picture, so both are under the
             // outer mask and what shows lies in both polygons.
             holder->addChild(p->mask());
             holder->setMask(quad());
             stage.addChild(holder);
         }},
        {"lines and curves, which Cairo draws through the polygon",
         [](Stage& stage) {
             auto s = std::make_shared<Shape>();
             s->graphics().lineStyle(3, 0xAA0000);
             s->graphics().moveTo(0, 0);
             s->graphics().lineTo(96, 90);
             // Ends the line style, so that the circle is filled without being stroked.
             s->graphics().lineStyle();
             s->graphics().beginFill(0x00AA00, 0.7);
             s->graphics().drawCircle(48, 48, 30);
             s->setMask(quad());
             stage.addChild(s);
         },
         false},
        {"an opaque turned picture over masked content, which is left out under it",
         [](Stage& stage) {
             auto under = picture(true);
             under->setScaleX(1.5);
             under->setScaleY(1.5);
             // The same outline masks both layers. The picture, 64 * 1.5 = 96 on a side, reaches
             // over the whole stage, so the mask alone bounds it.
             under->setMask(polygon({{6, 8}, {92, 12}, {92, 92}, {10, 92}}));
             stage.addChild(under);
             auto dark = std::make_shared<Shape>();
             dark->graphics().beginFill(0);
             dark->graphics().drawRect(0, 0, kSize, kSize);
             dark->setAlpha(0.3);
             dark->setMask(polygon({{6, 8}, {92, 12}, {92, 92}, {10, 92}}));
             stage.addChild(dark);
             // Added last so that it lies on top; the layers beneath are what it can hide.
             stage.addChild(turnedFlap());
         }},
        {"an opaque turned picture over unmasked pictures, which are copied around it",
         [](Stage& stage) {
             for (bool transparent : {false, true}) {
                 auto under = picture(transparent);
                 // The opaque picture lies at (8, 10) and the translucent one at (40, 30), so they
                 // overlap each other as well as the flap.
                 under->setX(transparent ? 40 : 8);
                 under->setY(transparent ? 30 : 10);
                 stage.addChild(under);
             }
             stage.addChild(turnedFlap());
         }},
        {"a faded container of overlapping parts",
         [](Stage& stage) {
             auto holder = std::make_shared<Sprite>();
             holder->addChild(picture());
             holder->addChild(gradient());
             // The children overlap, so this alpha has to apply to them as a group and not to each
             // in turn.
             holder->setAlpha(0.6);
             holder->setMask(quad());
             stage.addChild(holder);
         },
         false},
    };
    return table;
}

// Builds the scene anew and renders it into an image of the given format. The caller owns the
// returned surface and must destroy it; the stage and the renderer are gone by then.
cairo_surface_t* render(const Scene& scene, cairo_format_t format) {
    auto stage = Stage::create(kSize, kSize);
    scene.build(*stage);
    cairo_surface_t* target = cairo_image_surface_create(format, kSize, kSize);
    Renderer renderer;
    renderer.setBackgroundColor(0xFFE0D0C0);
    renderer.render(*stage, target);
    return target;
}

TEST(PolygonMaskTest, LooksAsCairosClipThroughTheMask) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        cairo_surface_t* ours = render(scene, CAIRO_FORMAT_ARGB32);
        cairo_surface_t* reference = render(scene, CAIRO_FORMAT_RGB24);
        const PixelBuffer a = Pixels::of(ours), b = Pixels::of(reference);
        int largest = 0;
        long sum = 0;
        // Guards against two empty images, which would agree perfectly.
        bool drawn = false;  // something besides the background shows
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                drawn |= (a.at(x, y) & 0xFFFFFF) != 0xE0D0C0;
                // Blue, green and red are compared but not the top byte, which RGB24 leaves
                // unused.
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = std::abs(int((a.at(x, y) >> shift) & 0xFF) - int((b.at(x, y) >> shift) & 0xFF));
                    largest = std::max(largest, d);
                    sum += d;
                }
            }
        EXPECT_TRUE(drawn);
        // The edges' exact areas differ a little from Cairo's samples where the filler drew.
        EXPECT_EQ(sum > 0, scene.throughFiller);
        EXPECT_LE(largest, 16);
        // The mean over 96 * 96 * 3 = 27648 channel values, so the differences may add up to about
        // 8294. The limit above bounds a single channel; this one bounds how widespread small
        // differences are.
        EXPECT_LT(double(sum) / (kSize * kSize * 3), 0.3);
        // Nothing outside the mask's box changes.
        EXPECT_EQ(a.at(2, 2) & 0xFFFFFF, 0xE0D0C0u);
        EXPECT_EQ(a.at(90, 4) & 0xFFFFFF, 0xE0D0C0u);
        // The checks above are EXPECTs, which carry on after a failure, so both surfaces are
        // released either way.
        cairo_surface_destroy(ours);
        cairo_surface_destroy(reference);
    }
}

}  // namespace
}  // namespace rt
