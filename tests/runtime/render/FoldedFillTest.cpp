// A picture fading in over its paper blends straight over the paper's colour, the paper left out
// under it, and a shade over a picture is painted with it, the shade left out over it: the frame
// must come out as it does when the fills are drawn and the picture blended between them.
#include "runtime/render/FoldedFill.h"

#include <cairo.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/paint/Pixels.h"
#include "runtime/render/Renderer.h"

namespace rt {
namespace {

constexpr int kStageW = 96, kStageH = 72;
constexpr uint32_t kPaper = 0xF0E8D8;

// What the renderer gave a picture to paint with it: nothing, the paper under it, the shade over it.
enum Folded { kNoFill = 0, kPaperUnder = 1, kShadeOver = 2, kPaperAndShade = 3 };

// A bitmap that records the fills the renderer gave it to paint.
class RecordingBitmap : public Bitmap {
public:
    using Bitmap::Bitmap;
    void paintContent(cairo_t* cr, const PaintStyle& style) const override {
        if (style.fills && style.fills->under) folded |= kPaperUnder;
        if (style.fills && style.fills->over) folded |= kShadeOver;
        Bitmap::paintContent(cr, style);
    }
    mutable int folded = kNoFill;
};

std::shared_ptr<BitmapData> printed(int w, int h, bool transparent = false) {
    auto data = std::make_shared<BitmapData>(w, h, transparent);
    const PixelBuffer px = Pixels::of(data->surface());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.at(x, y) = 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | uint32_t((x ^ y) * 7 & 0xFF);
    data->markChanged();
    return data;
}

std::shared_ptr<Shape> rect(double x, double y, double w, double h, uint32_t rgb, double alpha = 1) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

// A page as the engine builds it: the paper in a container of its own, the picture in a layer that
// fades, an empty layer between, and an overlay that a turn shades the page with.
struct Page {
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> background = std::make_shared<Sprite>();
    std::shared_ptr<Shape> paper = rect(0, 0, 48, 40, kPaper);
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::shared_ptr<RecordingBitmap> picture = std::make_shared<RecordingBitmap>(printed(48, 40));
    std::shared_ptr<Sprite> overlay = std::make_shared<Sprite>();

    Page() {
        background->addChild(paper);
        root->addChild(background);
        layer->addChild(picture);
        layer->setAlpha(0.4);
        root->addChild(layer);
        root->addChild(std::make_shared<Sprite>());
        root->addChild(overlay);
        root->setX(10);
        root->setY(8);
    }
    // A mask with a slanted side, as a curl's outline cuts a page.
    void slant() {
        auto mask = std::make_shared<Shape>();
        mask->graphics().beginFill(0);
        mask->graphics().moveTo(0, 0);
        mask->graphics().lineTo(40.5, 0);
        mask->graphics().lineTo(30, 40);
        mask->graphics().lineTo(0, 40);
        root->addChild(mask);
        root->setMask(mask);
    }
    // A dark box over the page, at `alpha` in a container of its own.
    void shade(double alpha, double w = 48, double h = 40) {
        auto box = std::make_shared<Sprite>();
        box->graphics().beginFill(0x102030);
        box->graphics().drawRect(0, 0, w, h);
        box->setAlpha(alpha);
        overlay->addChild(box);
    }
};

struct Case {
    const char* what;
    std::function<void(Page&)> change;
    int folded;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"a page at whole pixels", [](Page&) {}, kPaperUnder},
        {"the picture fading rather than its layer",
         [](Page& p) {
             p.layer->setAlpha(1);
             p.picture->setAlpha(0.4);
         },
         kPaperUnder},
        // At whole pixels: Cairo gives a fractional edge another coverage under a clip, as it does
        // wherever a cover leaves a part out.
        {"a picture inside a larger paper",
         [](Page& p) {
             p.background->removeChild(p.paper);
             p.paper = rect(-4, -3, 58, 48, kPaper);
             p.background->addChild(p.paper);
         },
         kPaperUnder},
        {"a page through a slanted mask",
         [](Page& p) { p.slant(); },
         kPaperUnder},
        {"a page that fades as a whole", [](Page& p) { p.root->setAlpha(0.5); }, kPaperUnder},
        {"a cached page", [](Page& p) { p.root->setCacheAsBitmap(true); }, kPaperUnder},
        {"a part that draws nothing between", [](Page& p) { p.root->addChildAt(std::make_shared<Sprite>(), 1); },
         kPaperUnder},
        {"something drawn between, beside the picture",
         [](Page& p) { p.root->addChildAt(rect(60, 0, 10, 10, 0x000000), 1); }, kNoFill},
        {"a page at a fraction of a pixel", [](Page& p) { p.root->setX(10.5); }, kNoFill},
        {"a scaled picture", [](Page& p) { p.picture->setScaleX(1.5); }, kNoFill},
        {"a picture larger than its paper", [](Page& p) { p.paper->setScaleX(0.9); }, kNoFill},
        {"a translucent paper",
         [](Page& p) {
             p.background->removeChild(p.paper);
             p.paper = rect(0, 0, 48, 40, kPaper, 0.9);
             p.background->addChild(p.paper);
         },
         kNoFill},
        {"a picture at full alpha", [](Page& p) { p.layer->setAlpha(1); }, kNoFill},
        {"a picture at no alpha", [](Page& p) { p.layer->setAlpha(0); }, kNoFill},
        {"a picture with an alpha channel", [](Page& p) { p.picture->setBitmapData(printed(48, 40, true)); }, kNoFill},
        {"a disposed picture", [](Page& p) { p.picture->bitmapData()->dispose(); }, kNoFill},
        {"a shade over a picture at full alpha",
         [](Page& p) {
             p.layer->setAlpha(1);
             p.shade(0.5);
         },
         kShadeOver},
        {"a shade over a picture fading in over its paper", [](Page& p) { p.shade(0.3); }, kPaperAndShade},
        {"a shade larger than the picture", [](Page& p) { p.shade(0.5, 60, 50); }, kPaperAndShade},
        {"a shade through a slanted mask",
         [](Page& p) {
             p.slant();
             p.shade(0.6);
         },
         kPaperAndShade},
        {"a shade smaller than the picture", [](Page& p) { p.shade(0.5, 30, 40); }, kPaperUnder},
        {"two shades",
         [](Page& p) {
             p.shade(0.5);
             p.shade(0.2);
         },
         kPaperUnder},
        {"something drawn between the picture and its shade",
         [](Page& p) {
             p.root->addChildAt(rect(60, 0, 10, 10, 0x000000), 3);
             p.shade(0.5);
         },
         kPaperUnder},
        // A cover rather than a shade: the picture is drawn only where the cover's edge lets it show.
        {"an opaque shade", [](Page& p) { p.shade(1); }, kPaperUnder},
    };
    return all;
}

// The stage drawn onto a new surface of `format`.
cairo_surface_t* drawn(const std::shared_ptr<DisplayObject>& scene, cairo_format_t format) {
    auto stage = Stage::create(kStageW, kStageH);
    stage->addChild(scene);
    Renderer renderer;
    renderer.setBackgroundColor(0xFF204060);
    cairo_surface_t* s = cairo_image_surface_create(format, kStageW, kStageH);
    renderer.render(*stage, s);
    cairo_surface_flush(s);
    stage->removeChildren();
    return s;
}

// Every channel of every pixel within `tolerance`.
::testing::AssertionResult pixelsNear(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
    const PixelBuffer pa = Pixels::of(a), pb = Pixels::of(b);
    for (int y = 0; y < kStageH; ++y)
        for (int x = 0; x < kStageW; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((pa.at(x, y) >> shift) & 0xFF) - int((pb.at(x, y) >> shift) & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << std::hex << ": " << pa.at(x, y)
                                                         << " against " << pb.at(x, y);
    return ::testing::AssertionSuccess();
}

// The same page with shapes that draw nothing (fills of no alpha over the picture's box) between the
// paper and the picture and between the picture and its shade: the fills are drawn and the picture
// blended between them, as before.
TEST(FoldedFillTest, PaintsTheFillsAsTheyAreDrawn) {
    for (const cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.what) + (format == CAIRO_FORMAT_RGB24 ? ", RGB24 target" : ""));
            Page page, reference;
            c.change(page);
            c.change(reference);
            reference.root->addChildAt(rect(0, 0, 48, 40, 0, 0), 1);
            reference.root->addChildAt(rect(0, 0, 48, 40, 0, 0), reference.root->getChildIndex(*reference.overlay));
            cairo_surface_t* fused = drawn(page.root, format);
            cairo_surface_t* expected = drawn(reference.root, format);
            EXPECT_EQ(page.picture->folded, c.folded);
            EXPECT_EQ(reference.picture->folded, kNoFill);
            // A shade's colour is rounded to 8 bits premultiplied where Cairo keeps it exact: a level
            // or two apart (two where Cairo paints the shade itself, on targets the span filler
            // leaves to it).
            const int tolerance = c.folded & kShadeOver ? (format == CAIRO_FORMAT_RGB24 ? 2 : 1) : 0;
            EXPECT_TRUE(pixelsNear(fused, expected, tolerance));
            cairo_surface_destroy(fused);
            cairo_surface_destroy(expected);
        }
    }
}

}  // namespace
}  // namespace rt
