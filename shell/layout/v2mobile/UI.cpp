#include "shell/layout/v2mobile/UI.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "engine/CXAPI.h"
#include "engine/CorvadexV2.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/layout/v2mobile/tools/ContentDownloader.h"
#include "shell/utils/TextManager.h"

namespace shell {

namespace {

// The engine's frame inside what the rows leave.
constexpr double kBookMargin = 10;

double roundHalfUp(double x) { return std::floor(x + 0.5); }

std::shared_ptr<rt::DisplayObjectContainer> container(const std::shared_ptr<rt::DisplayObject>& object) {
    return std::dynamic_pointer_cast<rt::DisplayObjectContainer>(object);
}

std::shared_ptr<rt::DisplayObject> child(const std::shared_ptr<rt::DisplayObjectContainer>& parent,
                                         const char* name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

}  // namespace

UI::UI() : tm(std::make_shared<TextManager>()), mg_(Manager::getInstance()) {}

UI::~UI() = default;

std::shared_ptr<Screen> makeScreen() { return std::make_shared<UI>(); }

std::shared_ptr<rt::DisplayObject> UI::getText(const rt::Value& options) { return tm->getText(options); }

void UI::showSplash() {
    auto root = mg_.root.lock();
    if (!root || !mg_.splash) return;
    root->addChild(mg_.splash);
    if (auto stage = root->stage()) {
        if (!resizeListener_)
            resizeListener_ = mg_.addListener(stage, rt::Event::RESIZE, [this](rt::Event&) {
                fitSplash();
                updateSize();
            });
    }
    fitSplash();
}

void UI::fitSplash() {
    auto splash = container(mg_.splash);
    auto stage = splash ? splash->stage() : nullptr;
    if (!stage) return;
    splash->setX(0);
    splash->setY(0);
    if (auto bg = child(splash, "bg")) {
        bg->setWidth(stage->stageWidth());
        bg->setHeight(stage->stageHeight());
    }
    if (auto center = child(splash, "center")) {
        center->setX(roundHalfUp((stage->stageWidth() - center->width()) / 2));
        center->setY(roundHalfUp((stage->stageHeight() - center->height()) / 2));
    }
}

void UI::loadFonts(std::function<void()> callback) { tm->loadFonts(std::move(callback)); }

void UI::checkIfShouldDownloadEbook(std::function<void()> callback) {
    ContentDownloader::checkIfShouldDownload(std::move(callback));
}

// --- the engine

rt::Value UI::engineOptions() {
    rt::Value options = rt::ValueObject{
        {"mobile", mg_.mobile},
        {"dataPath", mg_.param("dataPath")},
        {"hooksClass", mg_.hooks},
        {"log", mg_.logFunction()},
    };
    if (auto frame = child(cxContainer, "frame")) {
        options.set("x", frame->x());
        options.set("y", frame->y());
        options.set("width", frame->width());
        options.set("height", frame->height());
    }
    rt::Value renderer = mg_.param("contentRenderer");
    if (!renderer.isNullish()) options.set("contentRenderer", renderer);
    return options;
}

void UI::whenEngineReady(std::function<void()> callback, bool restart) {
    auto cx = mg_.cx;
    if (readyListener_) cx->removeEventListener(readyListener_);
    readyListener_ = cx->addEventListener(engine::CXAPI::READY, [this, callback, restart](rt::Event&) {
        mg_.cx->removeEventListener(readyListener_);
        readyListener_ = 0;
        (void)restart;  // the touch handler forgets its orientation here once it exists
        callback();
        mg_.hook("cxReady", {rt::Value(std::static_pointer_cast<rt::DisplayObject>(mg_.cx))});
    });
}

void UI::startCX(std::function<void()> callback) {
    auto root = mg_.root.lock();
    cxContainer = container(mg_.newInstance("CXContainer"));
    if (!cxContainer) cxContainer = std::make_shared<rt::DisplayObjectContainer>();
    if (auto frame = child(cxContainer, "frame")) cxContainer->addChild(frame);
    if (root) root->addChild(cxContainer);
    updateSize();
    whenEngineReady(std::move(callback), false);
    for (const auto& [engineName, skinName] :
         std::vector<std::pair<const char*, const char*>>{{"ZoomModeIcons", "HighResMode"},
                                                          {"ZoomCloseBG", "ZoomCloseBG"},
                                                          {"ZoomCloseBtn", "ZoomCloseBtn"},
                                                          {"ZoomSlider", "ZoomSlider"},
                                                          {"PreloaderHigh", "PreloaderHigh"},
                                                          {"PreloaderNormal", "PreloaderNormal"},
                                                          {"PageBG", "PageBG"}}) {
        if (auto factory = mg_.getClass(skinName, mg_.designDomain))
            mg_.cx->setClassAsset(engineName, rt::ValueFunction([factory](const rt::ValueArray&) {
                                      return rt::Value(factory());
                                  }));
    }
    mg_.cx->start(engineOptions());
    cxContainer->addChild(mg_.cx);
}

void UI::restartCX(std::function<void()> callback) {
    whenEngineReady(std::move(callback), true);
    mg_.cx->start(engineOptions());
}

// --- the screen

void UI::setCaptions() {
    rt::Value listen = mg_.lang("listencaption");
    if (listen.isFunction()) {
        mg_.cx->setClassAsset("Listencaption", listen);
        mg_.cx->setClassAsset("Enlargecaption", mg_.lang("enlargecaption"));
        return;
    }
    mg_.cx->setConfigVar("listencaption", listen.toString());
    mg_.cx->setConfigVar("enlargecaption", mg_.langText("enlargecaption"));
}

void UI::build() {
    setCaptions();
    rtl = mg_.settingFlag("rtl");
    auto root = mg_.root.lock();
    global = container(mg_.newInstance("GlobalContainer"));
    if (global && root) root->addChildAt(global, 0);
    if (cxContainer && root) root->addChild(cxContainer);
    setInteraction();
    setStageResize();
    updateSize();
}

void UI::setInteraction() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage || interactive_) return;
    interactive_ = true;
    mg_.addListener(stage, rt::KeyboardEvent::KEY_DOWN, [this](rt::Event& e) {
        auto* key = dynamic_cast<rt::KeyboardEvent*>(&e);
        if (!key) return;
        if (key->keyCode() == rt::Keyboard::RIGHT) nextClicked();
        if (key->keyCode() == rt::Keyboard::LEFT) prevClicked();
    });
}

bool UI::nextIsRight() { return rtl == mg_.param("inverseBtnDirection").toBoolean(); }

void UI::nextClicked() {
    if (!mg_.cx) return;
    if (nextIsRight())
        mg_.cx->nextPage();
    else
        mg_.cx->prevPage();
}

void UI::prevClicked() {
    if (!mg_.cx) return;
    if (nextIsRight())
        mg_.cx->prevPage();
    else
        mg_.cx->nextPage();
}

void UI::rebuild() {
    // A restart may bring another book: its direction and captions are read again.
    setCaptions();
    rtl = mg_.settingFlag("rtl");
    updateSize();
}

void UI::setStageResize() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage || resizeListener_) return;
    resizeListener_ = mg_.addListener(stage, rt::Event::RESIZE, [this](rt::Event&) { updateSize(); });
}

UI::Area UI::parsePadding(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> n;
    for (std::string word; in >> word && n.size() < 4;) n.push_back(rt::Value::stringToNumber(word));
    for (double& v : n)
        if (std::isnan(v)) v = 0;
    switch (n.size()) {
        case 0:
            return {};
        case 1:
            return {n[0], n[0], n[0], n[0]};
        case 2:
            return {n[0], n[0], n[1], n[1]};
        case 3:
            return {n[0], n[2], n[1], n[1]};
        default:
            return {n[0], n[2], n[3], n[1]};
    }
}

void UI::applyVisualLayout(const std::string& name, Area& area, double stageWidth, double stageHeight) {
    // Only the background row is built so far; the other rows come with their tools.
    if (name != "global" || !global) return;
    (void)area;
    auto frame = child(global, "frame");
    if (frame) frame->setVisible(false);
    global->setVisible(globalOb.visible);
    if (!globalOb.visible) return;
    global->setX(0);
    global->setY(0);
    if (frame) {
        frame->setWidth(stageWidth);
        frame->setHeight(stageHeight);
    }
    if (auto stretch = child(global, "stretch")) {
        stretch->setWidth(stageWidth);
        stretch->setHeight(stageHeight);
    }
    if (auto centerXY = child(global, "centerXY")) {
        centerXY->setX(roundHalfUp((stageWidth - centerXY->width()) / 2));
        centerXY->setY(roundHalfUp((stageHeight - centerXY->height()) / 2));
    }
    if (auto centerX = child(global, "centerX")) {
        centerX->setX(roundHalfUp((stageWidth - centerX->width()) / 2));
        centerX->setY(0);
    }
    if (auto topLeft = child(global, "topLeft")) {
        topLeft->setX(0);
        topLeft->setY(0);
    }
    if (auto topRight = child(global, "topRight")) {
        topRight->setX(roundHalfUp(stageWidth - topRight->width()));
        topRight->setY(0);
    }
}

void UI::updateSize(const rt::Value& size) {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage) return;
    double w = stage->stageWidth(), h = stage->stageHeight();
    if (double sw = size.get("stageWidth").toNumber(); sw > 0) w = sw;
    if (double sh = size.get("stageHeight").toNumber(); sh > 0) h = sh;
    rt::Value minimum = rt::ValueObject{{"minWidth", 400}, {"minHeight", 300}};
    mg_.hook("setMinDimensions", {minimum});
    w = std::max(w, minimum.get("minWidth").toNumber());
    h = std::max(h, minimum.get("minHeight").toNumber());
    Area area{0, h, 0, w};
    for (const char* row : {"controls", "thumbnails", "slider", "books", "global"})
        applyVisualLayout(row, area, w, h);
    if (cxContainer && cxContainer->stage()) {
        cxContainer->setX(roundHalfUp(area.left + kBookMargin));
        cxContainer->setY(roundHalfUp(area.top + kBookMargin));
        auto frame = child(cxContainer, "frame");
        const double frameW = area.right - area.left - 2 * kBookMargin;
        const double frameH = area.bottom - area.top - 2 * kBookMargin;
        if (frame) {
            frame->setWidth(frameW);
            frame->setHeight(frameH);
        }
        if (mg_.cx && mg_.cx->ready()) {
            mg_.hook("cxUpdateSizePre", {rt::ValueObject{{"container", rt::Value(std::static_pointer_cast<rt::DisplayObject>(cxContainer))}}});
            mg_.cx->updateSize(frameW, frameH);
        }
    }
    mg_.hook("updateSize", {});
}

void UI::kill() {
    if (readyListener_ && mg_.cx) mg_.cx->removeEventListener(readyListener_);
    readyListener_ = 0;
    resizeListener_ = 0;  // the registry's tear-down removes it
    interactive_ = false;
    mg_.removeListeners();
    if (cxContainer) {
        if (auto parent = cxContainer->parent()) parent->removeChild(cxContainer);
    }
    if (global) {
        if (auto parent = global->parent()) parent->removeChild(global);
    }
    tm->dispose();
}

}  // namespace shell
