// A picture fading in over its paper blends straight over the paper's colour, the paper left out
// under it: the frame must come out as it does when the paper is drawn and the picture blended over.
#include "runtime/render/FadedPicture.h"

#include <cairo.h>
#include <cstring>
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

// A bitmap that records whether the renderer gave it a colour to blend over.
class RecordingBitmap : public Bitmap {
public:
    using Bitmap::Bitmap;
    void paintContent(cairo_t* cr, const PaintStyle& style) const override {
        if (style.underlay) sawUnderlay = true;
        Bitmap::paintContent(cr, style);
    }
    mutable bool sawUnderlay = false;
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
// fades.
struct Page {
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> background = std::make_shared<Sprite>();
    std::shared_ptr<Shape> paper = rect(0, 0, 48, 40, kPaper);
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::shared_ptr<RecordingBitmap> picture = std::make_shared<RecordingBitmap>(printed(48, 40));

    Page() {
        background->addChild(paper);
        root->addChild(background);
        layer->addChild(picture);
        layer->setAlpha(0.4);
        root->addChild(layer);
        root->setX(10);
        root->setY(8);
    }
};

struct Case {
    const char* what;
    std::function<void(Page&)> change;
    bool blendsOverThePaper;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"a page at whole pixels", [](Page&) {}, true},
        {"the picture fading rather than its layer",
         [](Page& p) {
             p.layer->setAlpha(1);
             p.picture->setAlpha(0.4);
         },
         true},
        // At whole pixels: Cairo gives a fractional edge another coverage under a clip, as it does
        // wherever a cover leaves a part out.
        {"a picture inside a larger paper",
         [](Page& p) {
             p.background->removeChild(p.paper);
             p.paper = rect(-4, -3, 58, 48, kPaper);
             p.background->addChild(p.paper);
         },
         true},
        {"a page through a slanted mask",
         [](Page& p) {
             auto mask = std::make_shared<Shape>();
             mask->graphics().beginFill(0);
             mask->graphics().moveTo(0, 0);
             mask->graphics().lineTo(40.5, 0);
             mask->graphics().lineTo(30, 40);
             mask->graphics().lineTo(0, 40);
             p.root->addChild(mask);
             p.root->setMask(mask);
         },
         true},
        {"a page that fades as a whole", [](Page& p) { p.root->setAlpha(0.5); }, true},
        {"a cached page", [](Page& p) { p.root->setCacheAsBitmap(true); }, true},
        {"a part that draws nothing between", [](Page& p) { p.root->addChildAt(std::make_shared<Sprite>(), 1); }, true},
        {"something drawn between, beside the picture",
         [](Page& p) { p.root->addChildAt(rect(60, 0, 10, 10, 0x000000), 1); }, false},
        {"a page at a fraction of a pixel", [](Page& p) { p.root->setX(10.5); }, false},
        {"a scaled picture", [](Page& p) { p.picture->setScaleX(1.5); }, false},
        {"a picture larger than its paper", [](Page& p) { p.paper->setScaleX(0.9); }, false},
        {"a translucent paper",
         [](Page& p) {
             p.background->removeChild(p.paper);
             p.paper = rect(0, 0, 48, 40, kPaper, 0.9);
             p.background->addChild(p.paper);
         },
         false},
        {"a picture at full alpha", [](Page& p) { p.layer->setAlpha(1); }, false},
        {"a picture at no alpha", [](Page& p) { p.layer->setAlpha(0); }, false},
        {"a picture with an alpha channel", [](Page& p) { p.picture->setBitmapData(printed(48, 40, true)); }, false},
        {"a disposed picture", [](Page& p) { p.picture->bitmapData()->dispose(); }, false},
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

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       size_t(cairo_image_surface_get_stride(a)) * kStageH) == 0;
}

// The same page with a shape between the paper and the picture that draws nothing (a fill of no
// alpha over the picture's box): the paper is drawn and the picture blended over it, as before.
TEST(FadedPictureTest, BlendsOverThePaperAsOverTheDrawnPaper) {
    for (const cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(c.what) + (format == CAIRO_FORMAT_RGB24 ? ", RGB24 target" : ""));
            Page page, reference;
            c.change(page);
            c.change(reference);
            reference.root->addChildAt(rect(0, 0, 48, 40, 0, 0), 1);
            cairo_surface_t* fused = drawn(page.root, format);
            cairo_surface_t* expected = drawn(reference.root, format);
            EXPECT_EQ(page.picture->sawUnderlay, c.blendsOverThePaper);
            EXPECT_FALSE(reference.picture->sawUnderlay);
            EXPECT_TRUE(samePixels(fused, expected));
            cairo_surface_destroy(fused);
            cairo_surface_destroy(expected);
        }
    }
}

}  // namespace
}  // namespace rt
