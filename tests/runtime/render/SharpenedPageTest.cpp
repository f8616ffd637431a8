// A page as the reader's slide shows it: a strip under a window mask holds a page whose picture is
// an opaque bitmap scaled to the page size with a light sharpen, over a paper fill, on the desk.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/render/OpaqueCover.h"
#include "runtime/render/Renderer.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

constexpr int kStageW = 300, kStageH = 220, kPicture = 120, kPage = 200;

// Keeps the device area that its paints could reach: the sum of the clip's rectangles.
class ClipRecordingShape : public Shape {
public:
    mutable double paintedArea = 0;
    void paintContent(cairo_t* cr, const PaintStyle& style) const override {
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
        if (list->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < list->num_rectangles; ++i)
                paintedArea += list->rectangles[i].width * list->rectangles[i].height;
        } else {
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            paintedArea += (x1 - x0) * (y1 - y0);
        }
        cairo_rectangle_list_destroy(list);
        Shape::paintContent(cr, style);
    }
};

// Rows of dark strokes on a warm paper, so the sharpen has edges to work on.
std::shared_ptr<BitmapData> printedPage() {
    auto data = std::make_shared<BitmapData>(kPicture, kPicture, false);
    cairo_surface_t* s = data->surface();
    cairo_surface_flush(s);
    unsigned char* bytes = cairo_image_surface_get_data(s);
    for (int y = 0; y < kPicture; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < kPicture; ++x) {
            const bool ink = (y / 5) % 2 == 0 && (x * 7 + y * 13) % 23 < 9 && x > 8 && x < kPicture - 8;
            const uint32_t v = ink ? 40 + uint32_t((x * 5) % 30) : 236 + uint32_t((x + y) % 12);
            row[x] = 0xFF000000 | v << 16 | (v - 6) << 8 | (ink ? v : v - 20);
        }
    }
    data->markChanged();
    return data;
}

std::shared_ptr<Sprite> rectSprite(double w, double h, uint32_t rgb) {
    auto s = std::make_shared<Sprite>();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

std::shared_ptr<ConvolutionFilter> sharpen() {
    auto f = std::make_shared<ConvolutionFilter>();
    f->matrixX = f->matrixY = 3;
    f->matrix.assign(9, -0.04);
    f->matrix[4] = 1.32;
    return f;
}

struct SlideScene {
    std::shared_ptr<Stage> stage = Stage::create(kStageW, kStageH);
    std::shared_ptr<Sprite> strip = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::shared_ptr<ClipRecordingShape> paper = std::make_shared<ClipRecordingShape>();
    std::shared_ptr<Bitmap> picture = std::make_shared<Bitmap>(printedPage(), PixelSnapping::Auto, true);

    explicit SlideScene(double stripX, double stripY = 8.7) {
        auto window = rectSprite(kStageW, kStageH, 0);
        stage->addChild(window);
        stage->addChild(strip);
        strip->setMask(window);
        strip->setX(stripX);
        strip->setY(stripY);
        auto page = std::make_shared<Sprite>();
        page->setX(30);
        strip->addChild(page);
        auto pageMask = rectSprite(kPage, kPage, 0x00FF00);
        page->addChild(pageMask);
        paper->graphics().beginFill(0xFFFFFF);
        paper->graphics().drawRect(0, 0, kPage, kPage);
        page->addChild(paper);
        page->addChild(layer);
        page->setMask(pageMask);
        picture->setFilters({sharpen()});
        picture->setWidth(kPage);
        picture->setHeight(kPage);
        layer->addChild(picture);
    }
};

struct Probe {
    int x, y;
    uint32_t argb;
};

// Drawn at rest by the renderer before its caches followed moves: the look a page keeps.
const std::array<Probe, 17> kGolden = {{
    {40, 100, 0xFFC4C3C1},
    {41, 100, 0xFFFFF9EA},
    {100, 8, 0xFF7E8083},
    {100, 9, 0xFFFFFFF3},
    {240, 100, 0xFF939394},
    {0, 0, 0xFF2B2F36},
    {45, 20, 0xFFF4EEE0},
    {60, 30, 0xFF8A8480},
    {75, 42, 0xFFF5EFE1},
    {100, 60, 0xFFC6C0B7},
    {120, 77, 0xFFE3DDCF},
    {139, 101, 0xFFF3EDDF},
    {170, 130, 0xFF8D8783},
    {200, 150, 0xFFEFE9DB},
    {230, 190, 0xFFF1EBDD},
    {239, 207, 0xFFFFFFF7},
    {260, 100, 0xFF2B2F36},
}};

TEST(SharpenedPage, LooksAtRestAsItAlwaysDid) {
    SlideScene scene(10.4);
    Renderer renderer;
    renderer.setBackgroundColor(0xFF2B2F36);
    test::Surface target(kStageW, kStageH);
    renderer.render(*scene.stage, target.get());
    for (const Probe& p : kGolden)
        EXPECT_TRUE(test::pixelNear(target.at(p.x, p.y), p.argb, 1)) << "at " << p.x << ", " << p.y;
}

bool samePixels(const test::Surface& a, const test::Surface& b) {
    for (int y = 0; y < kStageH; ++y)
        for (int x = 0; x < kStageW; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

TEST(SharpenedPage, SubPixelMovesReuseItsSurfaceAndItComesToRestExactly) {
    SlideScene scene(10.4);
    Renderer renderer;
    test::Surface target(kStageW, kStageH);
    renderer.render(*scene.stage, target.get());
    const uint64_t built = renderer.cacheRebuilds();
    ASSERT_GE(built, 1u);

    scene.strip->setX(10.7);  // a fraction of a pixel: shown from the surface at the nearest pixel
    ASSERT_TRUE(renderer.render(*scene.stage, target.get()));
    EXPECT_EQ(renderer.cacheRebuilds(), built);
    EXPECT_EQ(target.at(100, 60), 0xFFC6C0B7u);
    scene.strip->setX(11.7);  // and a whole pixel further
    ASSERT_TRUE(renderer.render(*scene.stage, target.get()));
    EXPECT_EQ(renderer.cacheRebuilds(), built);
    EXPECT_EQ(target.at(101, 60), 0xFFC6C0B7u);

    // Nothing moves any more: one more frame draws the page where it really is.
    EXPECT_TRUE(renderer.needsRender(*scene.stage));
    ASSERT_TRUE(renderer.render(*scene.stage, target.get()));
    EXPECT_EQ(renderer.cacheRebuilds(), built + 1);
    EXPECT_FALSE(renderer.needsRender(*scene.stage));
    SlideScene fresh(11.7);
    test::Surface expected(kStageW, kStageH);
    Renderer().render(*fresh.stage, expected.get());
    EXPECT_TRUE(samePixels(target, expected));
}

TEST(SharpenedPage, NeighbourOutsideTheWindowIsReadyBeforeItSlidesIn) {
    SlideScene scene(kStageW + 5.5);  // the page lies just right of the window
    Renderer renderer;
    test::Surface target(kStageW, kStageH);
    renderer.render(*scene.stage, target.get());
    const uint64_t built = renderer.cacheRebuilds();
    EXPECT_EQ(built, 1u);
    for (double x = kStageW - 20.25; x > 0; x -= 37.3) {
        scene.strip->setX(x);
        renderer.render(*scene.stage, target.get());
    }
    EXPECT_EQ(renderer.cacheRebuilds(), built);
}

TEST(SharpenedPage, ReleasedPixelsTakeTheirSurfaceAlong) {
    SlideScene scene(10.4);
    Renderer renderer;
    test::Surface target(kStageW, kStageH);
    renderer.render(*scene.stage, target.get());
    ASSERT_TRUE(scene.picture->renderCache());
    scene.picture->bitmapData()->dispose();  // a page far from the current one lets go of its picture
    EXPECT_FALSE(scene.picture->renderCache());

    scene.picture->setBitmapData(printedPage());
    renderer.render(*scene.stage, target.get());
    ASSERT_TRUE(scene.picture->renderCache());
    scene.picture->setBitmapData(nullptr);
    EXPECT_FALSE(scene.picture->renderCache());
}

// Only the edge pixels, where the picture's smoothed border lets some paper and desk through, are drawn
// under it.
TEST(SharpenedPage, PaperAndDeskUnderTheOpaquePictureAreNotDrawn) {
    SlideScene scene(10, 8);
    Renderer renderer;
    test::Surface target(kStageW, kStageH);
    renderer.render(*scene.stage, target.get());
    EXPECT_GT(scene.paper->paintedArea, 0);
    EXPECT_LT(scene.paper->paintedArea, 0.05 * kPage * kPage);
    std::vector<Rectangle> covers;
    OpaqueCover::collect(*scene.stage, {}, covers);
    // The paper's pixels within the page and the window masks; the picture's lie inside them.
    const std::vector<Rectangle> paper{{40, 8, 200, 200}};
    EXPECT_EQ(covers, paper);

    scene.paper->paintedArea = 0;
    scene.layer->setAlpha(0.5);  // a fading picture shows the paper, which still hides the desk
    renderer.render(*scene.stage, target.get());
    EXPECT_GE(scene.paper->paintedArea, kPage * kPage);
    covers.clear();
    OpaqueCover::collect(*scene.stage, {}, covers);
    EXPECT_EQ(covers, paper);
}

}  // namespace
}  // namespace rt
