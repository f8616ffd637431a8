// The reader's executable. Until the book engine lands it shows a demo scene drawn by the runtime:
// two pages, a turning page clipped by its fold and a shadow, animated by a tween, written as a PNG.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/Graphics.h"
#include "runtime/Renderer.h"
#include "runtime/Scheduler.h"
#include "runtime/Shape.h"
#include "runtime/Sprite.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"

namespace {

std::shared_ptr<rt::Sprite> makePage(double w, double h, uint32_t paper, uint32_t ink) {
    auto page = std::make_shared<rt::Sprite>();
    auto& g = page->graphics();
    g.beginFill(paper);
    g.drawRect(0, 0, w, h);
    g.endFill();
    g.beginFill(ink, 0.8);
    for (int line = 0; line < 18; ++line) g.drawRect(40, 60 + line * 36, w - 80 - (line % 3) * 60, 12);
    g.endFill();
    return page;
}

std::shared_ptr<rt::Shape> makeShadow(double w, double h) {
    auto shadow = std::make_shared<rt::Shape>();
    auto& g = shadow->graphics();
    g.beginGradientFill(rt::GradientType::Linear, {0, 0}, {0, 0.5}, {0, 255},
                        rt::Graphics::createGradientBox(w, h));
    g.drawRect(0, 0, w, h);
    g.endFill();
    return shadow;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 2 && std::string(argv[1]) == "--out" ? argv[2] : "out/reader.png";
    const int width = 1024, height = 768;
    const double pageW = 440, pageH = 680, left = 72, top = 44;

    auto stage = rt::Stage::create(width, height);
    auto background = std::make_shared<rt::Shape>();
    background->graphics().beginGradientFill(rt::GradientType::Linear, {0x30343c, 0x14161a}, {1, 1}, {0, 255},
                                             rt::Graphics::createGradientBox(width, height, 1.57));
    background->graphics().drawRect(0, 0, width, height);
    stage->addChild(background);

    auto leftPage = makePage(pageW, pageH, 0xFBF8F0, 0x505860);
    leftPage->setX(left);
    leftPage->setY(top);
    auto rightPage = makePage(pageW, pageH, 0xFBF8F0, 0x505860);
    rightPage->setX(left + pageW);
    rightPage->setY(top);
    stage->addChild(leftPage);
    stage->addChild(rightPage);

    // The turning page: turned about its lower left corner and clipped to the right page's area.
    auto turning = std::make_shared<rt::Sprite>();
    auto flap = makePage(pageW, pageH, 0xE9E4D8, 0x8A6A40);
    flap->setY(-pageH);
    turning->addChild(flap);
    auto clip = std::make_shared<rt::Shape>();
    clip->graphics().beginFill(0);
    clip->graphics().drawRect(left + pageW, top, pageW, pageH);
    clip->graphics().endFill();
    stage->addChild(clip);
    turning->setMask(clip);
    turning->setX(left + 2 * pageW);
    turning->setY(top + pageH);
    turning->setRotation(0);
    stage->addChild(turning);

    auto shadow = makeShadow(60, pageH * 1.5);
    shadow->setMask(clip);
    stage->addChild(shadow);

    rt::TweenVars vars;
    vars.values = {{"rotation", 18}, {"x", left + 1.45 * pageW}};
    rt::Tween::to(turning, 1.0, vars);
    rt::Scheduler::instance().advance(1000);
    shadow->setRotation(turning->rotation());
    rt::Point corner = turning->localToGlobal({0, -pageH * 1.25});
    shadow->setX(corner.x - 60);
    shadow->setY(corner.y);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    rt::Renderer renderer;
    renderer.render(*stage, surface);
    std::filesystem::path path(out);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    bool ok = rt::Renderer::writePng(surface, out);
    cairo_surface_destroy(surface);
    if (!ok) {
        std::fprintf(stderr, "reader: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("reader: wrote %s\n", out.c_str());
    return 0;
}
