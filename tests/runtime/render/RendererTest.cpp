/*
 * Renders small display trees into a 40 x 40 target and checks single pixels, return values and
 * paint counts. The fixture gives each test a new stage, target and renderer; a test builds its
 * tree, renders, and often changes something and renders again on the same renderer, so that what
 * is kept between frames is exercised too. Colours are read as ARGB over the white stage. The last
 * two tests go through `renderTo` instead, which draws one object into a Cairo context without a
 * stage.
 */
#include "runtime/render/Renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/BlurFilter.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

template <class T = Shape>
std::shared_ptr<T> filled(double x, double y, double w, double h, uint32_t rgb = 0xFF0000, double alpha = 1) {
    auto s = std::make_shared<T>();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

// Counts how often its vector content is painted.
class CountingShape : public Shape {
public:
    // Mutable because `paintContent` is const. A count that stays the same across a render means
    // the drawing came from a kept surface.
    mutable int paints = 0;
    // Passes on to the base class, so the shape still appears and its pixels can be checked along
    // with the count.
    void paintContent(cairo_t* cr, const PaintStyle& style) const override {
        ++paints;
        Shape::paintContent(cr, style);
    }
};

class RendererTest : public ::testing::Test {
protected:
    std::shared_ptr<Stage> stage = Stage::create(40, 40);
    test::Surface target{40, 40};
    Renderer renderer;

    // Returns whether anything was drawn; a second call without a change in between gives false.
    bool render() { return renderer.render(*stage, target.get()); }
    uint32_t at(int x, int y) const { return target.at(x, y); }
};

TEST_F(RendererTest, LeafAlphaMultipliesItsPaint) {
    auto s = stage->addChild(filled(0, 0, 20, 20));
    s->setAlpha(0.5);
    render();
    EXPECT_TRUE(test::pixelNear(at(5, 5), 0xFFFF7F7F));
    EXPECT_TRUE(test::pixelNear(at(30, 30), kWhite));
}

TEST_F(RendererTest, ContainerAlphaFadesOverlappingChildrenAsOne) {
    auto c = std::make_shared<Sprite>();
    c->addChild(filled(0, 0, 20, 20, 0xFF0000));
    c->addChild(filled(10, 0, 20, 20, 0x0000FF));
    // Faded as one, the overlap is half blue over white. Faded one by one, the red would first
    // give 0xFFFF7F7F and the blue over that about 0xFF7F3FBF.
    c->setAlpha(0.5);
    stage->addChild(c);
    render();
    EXPECT_TRUE(test::pixelNear(at(5, 5), 0xFFFF7F7F));
    // Only the blue on top shows through where they overlap; faded one by one, red would too.
    EXPECT_TRUE(test::pixelNear(at(15, 5), 0xFF7F7FFF));
}

TEST_F(RendererTest, InvisibleAndTransparentChildrenAreNotDrawn) {
    auto hidden = stage->addChild(filled(0, 0, 20, 20));
    hidden->setVisible(false);
    auto clear = stage->addChild(filled(20, 0, 20, 20));
    clear->setAlpha(0);
    auto inHidden = std::make_shared<Sprite>();
    inHidden->addChild(filled(0, 20, 20, 20));
    // The child itself stays visible, so this checks that hiding a container leaves out its
    // subtree.
    inHidden->setVisible(false);
    stage->addChild(inHidden);
    render();
    EXPECT_EQ(at(5, 5), kWhite);
    EXPECT_EQ(at(25, 5), kWhite);
    EXPECT_EQ(at(5, 25), kWhite);
}

TEST_F(RendererTest, NestedTransformsCompose) {
    auto outer = std::make_shared<Sprite>();
    outer->setX(10);
    outer->setY(10);
    outer->setScaleX(2);
    outer->setScaleY(2);
    auto inner = std::make_shared<Sprite>();
    inner->setX(5);
    inner->setRotation(90);  // (x, y) -> (-y, x)
    // Turned, the rectangle spans x -2 to 0, and 3 to 5 after the inner offset. The outer scale
    // makes that 6 to 10, and the outer offset 16 to 20. The offset of 5 is thus scaled as well,
    // which a wrong order of the matrices would miss.
    inner->addChild(filled(0, 0, 4, 2));
    outer->addChild(inner);
    stage->addChild(outer);
    render();
    // The rect spans x -2..0, y 0..4 in inner's parent: device x 16..20, y 10..18.
    EXPECT_EQ(at(18, 14), kRed);
    EXPECT_EQ(at(18, 19), kWhite);
    EXPECT_EQ(at(21, 14), kWhite);
    EXPECT_EQ(at(15, 14), kWhite);
}

TEST_F(RendererTest, VectorMaskClipsAndFollowsItsTransform) {
    auto content = stage->addChild(filled(0, 0, 40, 40));
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0, 0);  // a vector mask's alpha does not matter
    mask->graphics().drawCircle(10, 10, 8);
    stage->addChild(mask);
    content->setMask(mask);
    render();
    EXPECT_EQ(at(10, 10), kRed);
    // The centre of this pixel is about 9.2 from the circle's centre, just beyond the radius of 8,
    // but inside the circle's box: a clip to the box alone would leave it red.
    EXPECT_EQ(at(3, 3), kWhite);
    EXPECT_EQ(at(30, 30), kWhite);
    mask->setX(20);
    mask->setY(20);
    // The content has not changed, just its mask, and that must be enough to call for a new frame.
    EXPECT_TRUE(renderer.needsRender(*stage));
    render();
    EXPECT_EQ(at(10, 10), kWhite);
    EXPECT_EQ(at(30, 30), kRed);
}

TEST_F(RendererTest, MaskOfSeveralFillsAndLines) {
    auto content = stage->addChild(filled(0, 0, 40, 40));
    auto mask = std::make_shared<Shape>();
    mask->graphics().beginFill(0, 0.2);
    mask->graphics().drawRect(0, 0, 10, 10);
    mask->graphics().beginFill(0);
    mask->graphics().drawRect(20, 0, 10, 10);
    // Ends the fill so that the line below adds its stroke and no filled area.
    mask->graphics().endFill();
    // Four wide around y = 30, the line lets rows 28 to 32 through. The mask is the union of the
    // two boxes and this band, and the alpha of 0.2 on the first box does not weaken it.
    mask->graphics().lineStyle(4);
    mask->graphics().moveTo(0, 30);
    mask->graphics().lineTo(40, 30);
    content->setMask(mask);  // off the list: it stands in as a sibling
    render();
    EXPECT_EQ(at(5, 5), kRed);
    EXPECT_EQ(at(15, 5), kWhite);
    EXPECT_EQ(at(25, 5), kRed);
    EXPECT_EQ(at(20, 30), kRed);
    EXPECT_EQ(at(20, 20), kWhite);
}

TEST_F(RendererTest, BitmapMaskUsesItsAlpha) {
    auto content = stage->addChild(filled(0, 0, 40, 40));
    auto pixels = std::make_shared<BitmapData>(20, 10, true, 0x80000000);
    // Leaves alpha 0x80 in columns 0 to 9 and makes columns 10 to 19 opaque. Unlike a vector mask,
    // a bitmap mask weakens the content by its alpha, so the left half lets half of the red
    // through.
    pixels->fillRect({10, 0, 10, 10}, 0xFF000000);
    auto mask = std::make_shared<Bitmap>(pixels);
    mask->setY(10);
    stage->addChild(mask);
    content->setMask(mask);
    render();
    EXPECT_TRUE(test::pixelNear(at(5, 15), 0xFFFF7F7F));
    EXPECT_EQ(at(15, 15), kRed);
    EXPECT_EQ(at(25, 15), kWhite);
    EXPECT_EQ(at(5, 5), kWhite);
}

TEST_F(RendererTest, ColourTransformAppliesToTheSubtree) {
    auto c = std::make_shared<Sprite>();
    c->addChild(filled(0, 0, 10, 10, 0xFF0000));
    c->addChild(filled(10, 0, 10, 10, 0x808080));
    ColorTransform ct;
    ct.redMultiplier = 0;
    // Grey 0x808080 becomes 0x0080FF: red is multiplied away, green is untouched, and blue, 128 +
    // 255, is held at 255. The red child turns plain blue the same way.
    ct.blueOffset = 255;
    c->setColorTransform(ct);
    stage->addChild(c);
    auto faded = stage->addChild(filled(0, 20, 10, 10, 0x0000FF));
    ColorTransform half;
    half.alphaMultiplier = 0.5;
    faded->setColorTransform(half);
    render();
    EXPECT_EQ(at(5, 5), kBlue);
    EXPECT_TRUE(test::pixelNear(at(15, 5), 0xFF0080FF));
    EXPECT_TRUE(test::pixelNear(at(5, 25), 0xFF7F7FFF));
    EXPECT_EQ(at(25, 5), kWhite);  // the transform does not colour what the subtree leaves empty
}

TEST_F(RendererTest, FilterSpreadsTheContent) {
    auto s = stage->addChild(filled(10, 10, 20, 20));
    auto blur = std::make_shared<BlurFilter>();
    blur->blurX = blur->blurY = 8;
    s->setFilters({blur});
    render();
    // Ten pixels from the nearest edge, the centre is out of the blur's reach and keeps its full
    // colour.
    EXPECT_EQ(at(20, 20), kRed);
    const uint32_t edge = at(8, 20);  // two pixels outside the square
    EXPECT_NE(edge, kWhite);
    // The low byte is blue: 0xFF on the white stage and lower where red has spread. The limit asks
    // for a visible tint and not a rounding difference.
    EXPECT_LT(edge & 0xFF, 0xF8u);
    EXPECT_EQ(at(0, 0), kWhite);
}

TEST_F(RendererTest, CachedSubtreeIsRedrawnOnlyWhenItChanges) {
    auto cached = std::make_shared<Sprite>();
    auto child = std::make_shared<CountingShape>();
    child->graphics().beginFill(0xFF0000);
    child->graphics().drawRect(0, 0, 10, 10);
    cached->addChild(child);
    cached->setCacheAsBitmap(true);
    stage->addChild(cached);
    render();
    // Stops the test here if it fails, since the counts below build on this one.
    ASSERT_EQ(child->paints, 1);
    // Forces a new frame although nothing in the stage has changed; without it `render` could
    // return early and the unchanged count would prove nothing about the cache.
    renderer.invalidate();
    render();
    EXPECT_EQ(child->paints, 1);
    EXPECT_EQ(at(5, 5), kRed);
    cached->setX(20);  // a whole-pixel move reuses the surface
    render();
    EXPECT_EQ(child->paints, 1);
    EXPECT_EQ(at(5, 5), kWhite);
    EXPECT_EQ(at(25, 5), kRed);
    // Drawn over the red box in the same graphics. The change is in the child, so it also checks
    // that the container's cache notices changes further down.
    child->graphics().beginFill(0x0000FF);
    child->graphics().drawRect(0, 0, 10, 10);
    render();
    EXPECT_EQ(child->paints, 2);
    EXPECT_EQ(at(25, 5), kBlue);
    cached->setScaleX(2);  // a new scale draws afresh
    render();
    EXPECT_EQ(child->paints, 3);
    EXPECT_EQ(at(35, 5), kBlue);
}

TEST_F(RendererTest, FilteredObjectIsNotRefilteredWhenUnchanged) {
    auto s = std::make_shared<CountingShape>();
    s->graphics().beginFill(0xFF0000);
    s->graphics().drawRect(10, 10, 10, 10);
    s->setFilters({std::make_shared<BlurFilter>()});
    stage->addChild(s);
    auto other = stage->addChild(filled(30, 30, 5, 5));
    render();
    // Without a change somewhere on the stage the second `render` would be skipped, and the count
    // would stay at 1 for that reason alone.
    other->setX(1);  // the stage changes, the filtered shape does not
    render();
    EXPECT_EQ(s->paints, 1);
    EXPECT_EQ(at(15, 15), kRed);
}

TEST_F(RendererTest, NeedsRenderFollowsChanges) {
    auto s = stage->addChild(filled(0, 0, 10, 10));
    EXPECT_TRUE(renderer.needsRender(*stage));
    EXPECT_TRUE(render());
    EXPECT_FALSE(renderer.needsRender(*stage));
    // No change since the last frame, and the same target: nothing is drawn.
    EXPECT_FALSE(render());
    s->setY(5);
    EXPECT_TRUE(renderer.needsRender(*stage));
    EXPECT_TRUE(render());
    stage->setQuality(StageQuality::Low);
    EXPECT_TRUE(renderer.needsRender(*stage));
    render();
    test::Surface other(40, 40);
    EXPECT_TRUE(renderer.render(*stage, other.get()));  // a new target is drawn whatever the stage
    // The box was moved to y = 5 and spans rows 5 to 15, so the new target shows the current
    // state.
    EXPECT_EQ(other.at(5, 10), kRed);
}

TEST_F(RendererTest, LowQualityNeitherSmoothsBitmapsNorAntialiases) {
    auto pixels = std::make_shared<BitmapData>(2, 1, true, 0xFF000000);
    pixels->setPixel32(1, 0, 0xFFFFFFFF);
    // Smoothing is asked for here, so the hard seam at low quality comes from the stage's setting
    // overriding it.
    auto bitmap = std::make_shared<Bitmap>(pixels, PixelSnapping::Auto, true);
    bitmap->setScaleX(10);
    bitmap->setScaleY(10);
    stage->addChild(bitmap);
    auto edge = stage->addChild(filled(10.5, 20, 10, 10, 0x000000));
    for (StageQuality q : {StageQuality::High, StageQuality::Low}) {
        stage->setQuality(q);
        render();
        // Black meets white at x = 10, so column 9 is where smoothing would blend them. The box
        // starts at 10.5 and covers half of column 10, which gives a grey when antialiased and
        // plain black or white when not.
        const uint32_t seam = at(9, 5) & 0xFF, border = at(10, 25) & 0xFF;
        if (q == StageQuality::High) {
            EXPECT_TRUE(seam > 40 && seam < 220) << seam;
            EXPECT_TRUE(border > 60 && border < 200) << border;
        } else {
            EXPECT_EQ(seam, 0u);
            EXPECT_TRUE(border == 0 || border == 255) << border;
        }
    }
}

// A 4 x 4 bitmap of 2 x 2 quadrants: red, green on top; blue, white below.
std::shared_ptr<BitmapData> quadrants() {
    auto bd = std::make_shared<BitmapData>(4, 4, true, 0xFFFFFFFF);
    bd->fillRect({0, 0, 2, 2}, 0xFFFF0000);
    bd->fillRect({2, 0, 2, 2}, 0xFF00FF00);
    bd->fillRect({0, 2, 2, 2}, 0xFF0000FF);
    return bd;
}

TEST_F(RendererTest, RotatedBitmapLandsWhereItsTransformPutsIt) {
    for (bool smoothing : {false, true}) {
        auto bitmap = std::make_shared<Bitmap>(quadrants(), PixelSnapping::Auto, smoothing);
        bitmap->setScaleX(5);
        bitmap->setScaleY(5);
        // Scaled to 20 x 20 and turned, the bitmap spans x -20 to 0, then 10 to 30 after the
        // offset below. Red, at the top left of the source, ends up at the top right: x 20 to 30,
        // y 0 to 10.
        bitmap->setRotation(90);  // (x, y) -> (-y, x)
        bitmap->setX(30);
        stage->addChild(bitmap);
        render();
        // The probes sit in the middle of the 10 x 10 quadrants, away from the seams, so exact
        // colours hold with smoothing as well.
        EXPECT_EQ(at(25, 5), kRed) << smoothing;
        EXPECT_EQ(at(25, 15), 0xFF00FF00) << smoothing;
        EXPECT_EQ(at(15, 5), kBlue) << smoothing;
        EXPECT_EQ(at(15, 15), kWhite) << smoothing;
        EXPECT_EQ(at(5, 5), kWhite) << smoothing;  // the stage behind
        EXPECT_EQ(at(35, 5), kWhite) << smoothing;
        bitmap->setAlpha(0.5);
        render();
        EXPECT_TRUE(test::pixelNear(at(25, 5), 0xFFFF7F7F)) << smoothing;
        // The stage is shared by both passes, so the first bitmap must go before the second is
        // added.
        stage->removeChild(bitmap);
    }
}

TEST_F(RendererTest, OpaqueBitmapsStandInForTheBackground) {
    // Opaque and as tall as the stage, it covers exactly the left half, so one probe falls on it
    // and one beside it.
    auto bitmap = std::make_shared<Bitmap>(std::make_shared<BitmapData>(20, 40, false, 0xFF0000FF));
    stage->addChild(bitmap);
    render();
    EXPECT_EQ(at(5, 5), kBlue);
    EXPECT_EQ(at(25, 5), kWhite);
    bitmap->setX(20);  // what it covered before needs the background again
    render();
    EXPECT_EQ(at(5, 5), kWhite);
    EXPECT_EQ(at(25, 5), kBlue);
}

TEST_F(RendererTest, RectangleMaskClipsUprightOrTurned) {
    for (double maskRotation : {0.0, 45.0}) {
        auto content = std::make_shared<Sprite>();
        // Turned about (20, 20), this square still reaches 40 in each direction, further than the
        // stage's corners at about 28.3. The content is therefore everywhere, and the mask alone
        // decides what shows.
        content->addChild(filled(-40, -40, 80, 80));
        content->setRotation(30);  // the mask is upright on the device while its owner is turned
        content->setX(20);
        content->setY(20);
        // Upright, the mask spans 12 to 28. Turned by 45 degrees, its corners lie 8 * 1.414, about
        // 11.3, from the centre, so it reaches x = 31.3 along the middle row. That is why (29, 20)
        // is red in the turned case alone.
        auto mask = filled(-8, -8, 16, 16);
        mask->setRotation(maskRotation);
        mask->setX(20);
        mask->setY(20);
        stage->addChild(content);
        content->setMask(mask);
        render();
        EXPECT_EQ(at(20, 20), kRed) << maskRotation;
        EXPECT_EQ(at(13, 20), kRed) << maskRotation;
        EXPECT_EQ(at(33, 20), kWhite) << maskRotation;
        // A corner of the upright square lies outside the turned one, a corner of the turned one outside the upright.
        EXPECT_EQ(at(13, 13), maskRotation == 0 ? kRed : kWhite) << maskRotation;
        EXPECT_EQ(at(29, 20), maskRotation == 0 ? kWhite : kRed) << maskRotation;
        stage->removeChild(content);
    }
}

TEST_F(RendererTest, TargetsThatKeepTheirSourcesGetImagesOfTheirOwn) {
    // A recording surface replays later: each resampled bitmap must still hold its own pixels then.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    auto red = std::make_shared<BitmapData>(10, 10, true, kRed);
    auto blue = std::make_shared<BitmapData>(10, 10, true, kBlue);
    // The `Bitmap` is a temporary that is gone at the end of the statement, well before the
    // recording is replayed.
    renderer.renderTo(Bitmap(red), cr, Matrix::createBox(2, 2));
    // At twice its size and moved by 20, this one lands beside the first. If both recorded draws
    // shared one scratch image, the first would replay as blue.
    renderer.renderTo(Bitmap(blue), cr, Matrix::createBox(2, 2, 0, 20, 0));
    cairo_destroy(cr);
    cairo_t* replay = cairo_create(target.get());
    cairo_set_source_surface(replay, recording, 0, 0);
    // The recorded drawing is carried out here, after both `renderTo` calls have returned.
    cairo_paint(replay);
    cairo_destroy(replay);
    cairo_surface_destroy(recording);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(30, 10), kBlue);
}

TEST_F(RendererTest, RenderToIgnoresTheObjectsOwnPlacementAndClips) {
    auto s = filled(0, 0, 20, 20);
    s->setX(30);
    s->setAlpha(0.1);
    s->setVisible(false);
    cairo_t* cr = cairo_create(target.get());
    // The matrix passed in takes the place of the object's own, so the box spans 5 to 25 and the
    // settings above have no effect. The rectangle clips in target coordinates: x = 16 lies inside
    // the box but past the clip's edge at 15, while a clip moved along by the matrix would reach
    // 20.
    renderer.renderTo(*s, cr, Matrix(1, 0, 0, 1, 5, 5), {}, Rectangle{0, 0, 15, 40});
    cairo_destroy(cr);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(16, 10), 0u);
    // Outside the box the target stays at zero: `renderTo` paints no background, unlike `render`.
    EXPECT_EQ(at(2, 2), 0u);
}

}  // namespace
}  // namespace rt
