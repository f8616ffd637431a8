// Frame costs of the renderer at the reader's page-curl size (2048 x 1536).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <numbers>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/render/Renderer.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/filters/DropShadowFilter.h"

namespace {

using namespace rt;

constexpr int kStageW = 2048, kStageH = 1536, kPageW = 1024, kPageH = 1536;
constexpr int kPictureW = 600, kPictureH = 800;

// An opaque page with text-like rows of varying ink on a tinted paper, so no pixel run is uniform.
std::shared_ptr<BitmapData> page(uint32_t seed, int w = kPageW, int h = kPageH) {
    auto bd = std::make_shared<BitmapData>(w, h, false);
    cairo_surface_t* s = bd->surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t r = seed;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const bool textRow = (y / 24) % 2 == 0 && y > 100 && y < h - 100;
        for (int x = 0; x < w; ++x) {
            r = r * 1664525u + 1013904223u;
            const uint32_t paper = 0xF0 + ((x + y) & 0x0F);
            const bool ink = textRow && x > 80 && x < w - 80 && (r >> 28) < 5;
            const uint32_t v = ink ? (r >> 24) & 0x3F : paper;
            row[x] = 0xFF000000 | v << 16 | v << 8 | (ink ? v : paper - 0x10);
        }
    }
    bd->markChanged();
    return bd;
}

std::shared_ptr<Shape> rectShape(double x, double y, double w, double h) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginFill(0);
    s->graphics().drawRect(x, y, w, h);
    return s;
}

// A linear shadow across a w x h box, dark at its left edge and clear at its right.
std::shared_ptr<Shape> shadow(double w, double h, uint32_t rgb, double alpha) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginGradientFill(GradientType::Linear, {rgb, rgb}, {alpha, 0}, {0, 255},
                                    Graphics::createGradientBox(w, h));
    s->graphics().drawRect(0, 0, w, h);
    return s;
}

// A 600 x 800 page picture as a page shows it: scaled to the page, smoothed and sharpened.
std::shared_ptr<Sprite> pagePicture(uint32_t seed, double x) {
    auto picture = std::make_shared<Bitmap>(page(seed, kPictureW, kPictureH), PixelSnapping::Auto, true);
    auto sharpen = std::make_shared<ConvolutionFilter>();
    sharpen->matrixX = sharpen->matrixY = 3;
    sharpen->matrix.assign(9, -0.04);
    sharpen->matrix[4] = 1.32;
    picture->setFilters({sharpen});
    picture->setWidth(kPageW);
    picture->setHeight(kPageH);
    auto holder = std::make_shared<Sprite>();
    holder->addChild(picture);
    holder->setX(x);
    return holder;
}

std::shared_ptr<Shape> polygon(std::initializer_list<Point> points) {
    auto s = std::make_shared<Shape>();
    Graphics& g = s->graphics();
    g.beginFill(0);
    bool first = true;
    for (const Point& p : points) {
        if (first)
            g.moveTo(p.x, p.y);
        else
            g.lineTo(p.x, p.y);
        first = false;
    }
    g.endFill();
    return s;
}

// The next page's part that the turning page no longer covers, beyond the fold.
std::shared_ptr<Shape> beyondFold() { return polygon({{1300, 0}, {2048, 0}, {2048, 1536}, {1150, 1536}}); }

// The curl as the reader draws it: the left page, the turning page's front up to the fold, the next
// page uncovered beyond it (clipped by its own outline, under a dark box and the cast shadow, both
// clipped to it), the back of the turning page rotated and clipped to the flap, a shading across the
// flap, and the spine shadow over both pages. The flat pages are sharpened, scaled pictures.
struct CurlScene {
    std::shared_ptr<Stage> stage = Stage::create(kStageW, kStageH);
    std::shared_ptr<Bitmap> flap;
    std::shared_ptr<Shape> flapMask, castShadow, shading;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStageW, kStageH);
    Renderer renderer;

    CurlScene() {
        stage->addChild(pagePicture(1, 0));
        auto next = pagePicture(4, kPageW);
        next->setMask(beyondFold());
        stage->addChild(next);
        auto darkBox = rectShape(kPageW, 0, kPageW, kPageH);
        darkBox->setAlpha(0.25);
        darkBox->setMask(beyondFold());
        stage->addChild(darkBox);
        auto front = pagePicture(2, kPageW);
        front->setMask(polygon({{1024, 0}, {1300, 0}, {1150, 1536}, {1024, 1536}}));
        stage->addChild(front);

        flap = std::make_shared<Bitmap>(page(3), PixelSnapping::Auto, true);
        flap->setX(1240);
        flap->setY(-180);
        flap->setRotation(20);
        flapMask = std::make_shared<Shape>();
        Graphics& g = flapMask->graphics();
        g.beginFill(0);
        g.moveTo(1250, 150);
        g.lineTo(1750, 60);
        g.lineTo(1700, 1480);
        g.lineTo(1200, 1400);
        g.endFill();
        flap->setMask(flapMask);
        stage->addChild(flap);

        castShadow = shadow(160, 1900, 0x000000, 0.45);
        castShadow->setX(1760);
        castShadow->setY(-40);
        castShadow->setRotation(2);
        castShadow->setMask(beyondFold());
        stage->addChild(castShadow);

        shading = shadow(260, 1900, 0xFFFFFF, 0.35);
        shading->setX(1250);
        shading->setY(-100);
        shading->setRotation(-3);
        shading->setMask(rectShape(0, 0, kStageW, kStageH));
        stage->addChild(shading);

        auto spine = shadow(48, kPageH, 0x000000, 0.3);
        spine->setX(kPageW);
        stage->addChild(spine);
        auto spineLeft = shadow(48, kPageH, 0x000000, 0.3);
        spineLeft->setScaleX(-1);
        spineLeft->setX(kPageW);
        stage->addChild(spineLeft);
    }
    ~CurlScene() { cairo_surface_destroy(target); }

    // One step of the drag: the flap turns a little and the shadows follow.
    void step(int frame) {
        const double t = (frame % 2) ? 0.5 : 0;
        flap->setRotation(20 + t);
        castShadow->setX(1760 + t * 4);
        shading->setX(1250 + t * 4);
    }
};

void BM_CurlFrame(benchmark::State& state) {
    CurlScene scene;
    int frame = 0;
    double drawn = 0;
    for (auto _ : state) {
        scene.step(++frame);
        scene.renderer.render(*scene.stage, scene.target);
        benchmark::ClobberMemory();
        for (const Rectangle& r : scene.renderer.lastDrawn()) drawn += r.width * r.height;
    }
    // The share of the stage that a frame draws; the rest stays as the last frame left it.
    state.counters["drawn_share"] = frame ? drawn / (double(kStageW) * kStageH * frame) : 0;
}
BENCHMARK(BM_CurlFrame)->Unit(benchmark::kMillisecond);

void BM_CurlFrameUnchanged(benchmark::State& state) {
    CurlScene scene;
    scene.renderer.render(*scene.stage, scene.target);
    for (auto _ : state) benchmark::DoNotOptimize(scene.renderer.render(*scene.stage, scene.target));
}
BENCHMARK(BM_CurlFrameUnchanged)->Unit(benchmark::kMicrosecond);

// A panel with a drop shadow over the pages; something else on the stage moves every frame.
struct FilteredScene {
    std::shared_ptr<Stage> stage = Stage::create(kStageW, kStageH);
    std::shared_ptr<Sprite> panel = std::make_shared<Sprite>();
    std::shared_ptr<Shape> marker = rectShape(0, 0, 8, 8);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStageW, kStageH);
    Renderer renderer;

    FilteredScene() {
        stage->addChild(std::make_shared<Bitmap>(page(1)));
        panel->graphics().beginFill(0xFAFAFA);
        panel->graphics().drawRoundRect(0, 0, 600, 400, 24);
        for (int i = 0; i < 8; ++i) {
            auto row = rectShape(40, 40 + i * 40, 520, 20);
            panel->addChild(row);
        }
        panel->setX(700);
        panel->setY(500);
        auto drop = std::make_shared<DropShadowFilter>();
        drop->blurX = drop->blurY = 16;
        drop->distance = 8;
        panel->setFilters({drop});
        stage->addChild(panel);
        stage->addChild(marker);
    }
    ~FilteredScene() { cairo_surface_destroy(target); }
};

void BM_CachedFilteredSprite(benchmark::State& state) {
    FilteredScene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.marker->setX(++frame % 2 * 10);
        scene.renderer.render(*scene.stage, scene.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CachedFilteredSprite)->Unit(benchmark::kMillisecond);

// The same frame when the panel changes every time, so its filter runs again.
void BM_FilteredSpriteChanging(benchmark::State& state) {
    FilteredScene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.panel->getChildAt(0)->setX(40 + ++frame % 2);
        scene.renderer.render(*scene.stage, scene.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilteredSpriteChanging)->Unit(benchmark::kMillisecond);

// Two pages as the engine builds them, each picture in a layer over its paper; the left picture
// fades in and a dark box over the right page fades out, a step every iteration, as after a turn.
// With `shadedFade` the dark box lies over the fading picture instead, as on the page under the
// go-to's last turn while its picture arrives.
struct FadeScene {
    std::shared_ptr<Stage> stage = Stage::create(kStageW, kStageH);
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> dark = std::make_shared<Sprite>();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStageW, kStageH);
    Renderer renderer;

    explicit FadeScene(bool shadedFade) {
        const int shadedSide = shadedFade ? 0 : 1;
        for (int side = 0; side < 2; ++side) {
            auto p = std::make_shared<Sprite>();
            auto paper = std::make_shared<Sprite>();
            paper->graphics().beginFill(0xFFFFFF);
            paper->graphics().drawRect(0, 0, kPageW, kPageH);
            p->addChild(paper);
            auto picture = side == 0 ? layer : std::make_shared<Sprite>();
            picture->addChild(std::make_shared<Bitmap>(page(uint32_t(side + 1))));
            p->addChild(picture);
            if (side == shadedSide) {
                dark->graphics().beginFill(0);
                dark->graphics().drawRect(0, 0, kPageW, kPageH);
                p->addChild(dark);
            }
            p->setX(side * kPageW);
            stage->addChild(p);
        }
    }
    ~FadeScene() { cairo_surface_destroy(target); }

    void step(int frame) {
        const double t = 0.1 + 0.8 * (frame % 16) / 16.0;
        layer->setAlpha(t);
        dark->setAlpha(0.5 * (1 - t));
    }
};

void BM_PagesFading(benchmark::State& state) {
    FadeScene scene(state.range(0) != 0);
    int frame = 0;
    for (auto _ : state) {
        scene.step(++frame);
        scene.renderer.render(*scene.stage, scene.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PagesFading)->ArgName("shadedFade")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
