// The reader's executable. Until the book engine lands it shows a demo scene drawn by the runtime:
// two pages and a turning page clipped by its fold, with a shadow, animated by a tween. A click, or the
// arrow keys, turn the page; F toggles full screen. It opens a window when there is a display and
// otherwise draws headless and writes a PNG.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Event.h"
#include "runtime/Scheduler.h"
#include "runtime/Graphics.h"
#include "runtime/KeyboardEvent.h"
#include "runtime/MouseEvent.h"
#include "runtime/Shape.h"
#include "runtime/Sprite.h"
#include "runtime/Stage.h"
#include "runtime/Tween.h"
#include "runtime/device/DesktopDevice.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/ScreenSize.h"
#include "runtime/host/SdlHost.h"
#include "runtime/text/TextField.h"

namespace {

constexpr const char* kUsage =
    "usage: reader [--headless] [--size phone|tablet|tablet-small|desktop|WxH] [--landscape]\n"
    "              [--frames N] [--screenshot PATH] [--out PATH]\n";

struct Options {
    bool headless = false;
    std::string size = "desktop";
    bool landscape = false;
    uint64_t frames = 0;  // 0: until the window closes (headless: long enough for the opening tween)
    std::string screenshot;
    std::string out = "out/reader.png";
};

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--landscape") {
            o.landscape = true;
        } else if (arg == "--size" && hasValue) {
            o.size = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            char* end = nullptr;
            const long long n = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || n < 1) return std::nullopt;
            o.frames = uint64_t(n);
        } else if (arg == "--screenshot" && hasValue) {
            o.screenshot = argv[++i];
        } else if (arg == "--out" && hasValue) {
            o.out = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return o;
}

// The scene is laid out on a 1024x768 desk and scaled to fit the stage.
constexpr double kDeskW = 1024, kDeskH = 768;
constexpr double kPageW = 440, kPageH = 680, kLeft = 72, kTop = 44;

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
    g.beginGradientFill(rt::GradientType::Linear, {0, 0}, {0, 0.5}, {0, 255}, rt::Graphics::createGradientBox(w, h));
    g.drawRect(0, 0, w, h);
    g.endFill();
    return shadow;
}

struct Demo {
    std::shared_ptr<rt::Shape> background;
    std::shared_ptr<rt::Sprite> book;
    std::shared_ptr<rt::Sprite> turning;
    std::shared_ptr<rt::Shape> shadow;
    bool turned = false;
    bool fullScreen = false;
};

void layOut(Demo& demo, const rt::Stage& stage) {
    const double w = stage.stageWidth(), h = stage.stageHeight();
    auto& g = demo.background->graphics();
    g.clear();
    g.beginGradientFill(rt::GradientType::Linear, {0x30343c, 0x14161a}, {1, 1}, {0, 255},
                        rt::Graphics::createGradientBox(w, h, 1.57));
    g.drawRect(0, 0, w, h);
    g.endFill();
    const double scale = std::min(w / kDeskW, h / kDeskH);
    demo.book->setScaleX(scale);
    demo.book->setScaleY(scale);
    demo.book->setX((w - kDeskW * scale) / 2);
    demo.book->setY((h - kDeskH * scale) / 2);
}

constexpr double kTurnedRotation = 18;

// The shadow lies along the turning page's fold and deepens as the page lifts.
void placeShadow(Demo& demo) {
    demo.shadow->setRotation(demo.turning->rotation());
    demo.shadow->setAlpha(std::clamp(demo.turning->rotation() / kTurnedRotation, 0.0, 1.0));
    const rt::Point corner = demo.book->globalToLocal(demo.turning->localToGlobal({0, -kPageH * 1.25}));
    demo.shadow->setX(corner.x - 60);
    demo.shadow->setY(corner.y);
}

void turnPage(Demo& demo, bool turned, double seconds) {
    demo.turned = turned;
    rt::TweenVars vars;
    vars.values = {{"rotation", turned ? kTurnedRotation : 0}, {"x", kLeft + (turned ? 1.45 : 2) * kPageW}};
    vars.onUpdate = [&demo] { placeShadow(demo); };
    rt::Tween::to(demo.turning, seconds, vars);
}

void buildDemo(Demo& demo, rt::Stage& stage) {
    demo.background = std::make_shared<rt::Shape>();
    demo.book = std::make_shared<rt::Sprite>();
    stage.addChild(demo.background);
    stage.addChild(demo.book);

    auto leftPage = makePage(kPageW, kPageH, 0xFBF8F0, 0x505860);
    leftPage->setX(kLeft);
    leftPage->setY(kTop);
    auto rightPage = makePage(kPageW, kPageH, 0xFBF8F0, 0x505860);
    rightPage->setX(kLeft + kPageW);
    rightPage->setY(kTop);
    demo.book->addChild(leftPage);
    demo.book->addChild(rightPage);

    // The turning page: turned about its lower left corner and clipped to the right page's area.
    demo.turning = std::make_shared<rt::Sprite>();
    auto flap = makePage(kPageW, kPageH, 0xE9E4D8, 0x8A6A40);
    flap->setY(-kPageH);
    demo.turning->addChild(flap);
    auto clip = std::make_shared<rt::Shape>();
    clip->graphics().beginFill(0);
    clip->graphics().drawRect(kLeft + kPageW, kTop, kPageW, kPageH);
    clip->graphics().endFill();
    demo.book->addChild(clip);
    demo.turning->setMask(clip);
    demo.turning->setX(kLeft + 2 * kPageW);
    demo.turning->setY(kTop + kPageH);
    demo.book->addChild(demo.turning);

    demo.shadow = makeShadow(60, kPageH * 1.5);
    demo.shadow->setMask(clip);
    demo.book->addChild(demo.shadow);

    layOut(demo, stage);
    placeShadow(demo);
    stage.addEventListener(rt::Event::RESIZE, [&demo, &stage](rt::Event&) { layOut(demo, stage); });
    stage.on<rt::MouseEvent>(rt::MouseEvent::CLICK, [&demo](rt::MouseEvent&) { turnPage(demo, !demo.turned, 0.6); });
    stage.on<rt::KeyboardEvent>(rt::KeyboardEvent::KEY_DOWN, [&demo](rt::KeyboardEvent& e) {
        const uint32_t key = e.keyCode();
        if (key == rt::Keyboard::RIGHT || key == rt::Keyboard::PAGE_DOWN || key == rt::Keyboard::SPACE)
            turnPage(demo, true, 0.6);
        if (key == rt::Keyboard::LEFT || key == rt::Keyboard::PAGE_UP) turnPage(demo, false, 0.6);
        if (key == rt::Keyboard::letter('f')) {
            demo.fullScreen = !demo.fullScreen;
            rt::Device::instance().setFullScreen(demo.fullScreen);
            rt::Device::instance().toast(demo.fullScreen ? "Full screen" : "Window");
        }
    });
    turnPage(demo, true, 1.0);
}

// A toast: a line of text at the bottom of the stage for two seconds (long ones three and a half).
void showToast(rt::Stage& stage, const std::string& text, bool longDuration) {
    auto field = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.font = "DejaVu Sans";
    format.size = 22;
    format.color = 0xFFFFFF;
    field->setDefaultTextFormat(format);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    field->setBackground(true);
    field->setBackgroundColor(0x303030);
    field->setText(text);
    field->setX((stage.stageWidth() - field->width()) / 2);
    field->setY(stage.stageHeight() - field->height() - 48);
    stage.addChild(field);
    rt::Scheduler::instance().setTimeout(longDuration ? 3500 : 2000, [field] {
        if (auto parent = field->parent()) parent->removeChild(field);
    });
}

std::shared_ptr<rt::DesktopDevice> desktopDevice(rt::Host& host, rt::Stage& stage) {
    auto device = std::make_shared<rt::DesktopDevice>(&host);
    device->setToastHook([&stage](const std::string& text, bool longDuration) { showToast(stage, text, longDuration); });
    return device;
}

// The window, while it can be had; false when there was no display to open it on.
bool runWindow(const std::shared_ptr<rt::Stage>& stage, const Options& o, int& status) {
    rt::SdlHost host(stage);
    if (!host.open()) {
        std::fprintf(stderr, "reader: no window (%s); drawing headless\n", host.error().c_str());
        return false;
    }
    rt::Device::setInstance(desktopDevice(host, *stage));
    host.run(o.frames);
    rt::Device::setInstance(nullptr);
    status = 0;
    if (!o.screenshot.empty()) {
        if (host.writeScreenshot(o.screenshot)) {
            std::printf("reader: wrote %s\n", o.screenshot.c_str());
        } else {
            std::fprintf(stderr, "reader: could not write %s\n", o.screenshot.c_str());
            status = 1;
        }
    }
    return true;
}

// 31 frames at 30 per second: the opening tween (1 s) has ended.
constexpr uint64_t kHeadlessFrames = 31;

int runHeadless(const std::shared_ptr<rt::Stage>& stage, const Options& o) {
    rt::HeadlessHost host(stage);
    rt::Device::setInstance(desktopDevice(host, *stage));
    host.run(o.frames ? o.frames : kHeadlessFrames);
    rt::Device::setInstance(nullptr);
    int status = 0;
    for (const std::string& path : {o.out, o.screenshot}) {
        if (path.empty()) continue;
        if (host.writePng(path)) {
            std::printf("reader: wrote %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "reader: could not write %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    const auto size = options ? rt::ScreenSize::parse(options->size, options->landscape) : std::nullopt;
    if (!size) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto stage = rt::Stage::create(size->width, size->height);
    Demo demo;
    buildDemo(demo, *stage);

    int status = 0;
    if (!options->headless && rt::SdlHost::displayAvailable() && runWindow(stage, *options, status)) return status;
    return runHeadless(stage, *options);
}
