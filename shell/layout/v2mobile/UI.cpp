/*
 * Builds the reader's screen around the engine and keeps it laid out as the stage changes.
 * startCX() puts the engine container on the stage, sizes it and starts the engine; build() then
 * adds the rows and connects events, while rebuild() refreshes the same screen after a restart.
 * Engine events move the slider and freeze the bars during page moves, and slider, keys and swipes
 * send page turns back. Each layout pass docks the rows into one shared area and gives the rest to
 * the book. kill() takes everything down in an order that stops callbacks before their objects go.
 */
#include "shell/layout/v2mobile/UI.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "engine/control/CXAPI.h"
#include "engine/control/CorvadexV2.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/layout/v2mobile/tools/ContentDownloader.h"
#include "shell/utils/TextManager.h"
#include "library/Func.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "shell/layout/v2mobile/MobileManager.h"
#include "shell/layout/v2shared/containers/DialogPrompt.h"
#include "shell/layout/v2shared/panels/WaitPanel.h"
#include "shell/utils/InterfaceText.h"
#include "runtime/device/Device.h"
#include "runtime/text/TextField.h"

namespace shell {

namespace {

// The Arabic captions of the engine's zoom button and preloader are this much larger, and higher.
constexpr double kArabicCaptionGrowth = 8;


// Gives null for null and for an object that is no container, so lookups through child() can be
// chained and checked once at the end.
std::shared_ptr<rt::DisplayObjectContainer> container(const std::shared_ptr<rt::DisplayObject>& object) {
    return std::dynamic_pointer_cast<rt::DisplayObjectContainer>(object);
}

std::shared_ptr<rt::DisplayObject> child(const std::shared_ptr<rt::DisplayObjectContainer>& parent,
                                         const char* name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

}  // namespace

UI::UI() : mm(std::make_shared<MobileManager>()), tm(std::make_shared<TextManager>()), mg_(Manager::getInstance()) {}

UI::~UI() = default;

std::shared_ptr<Screen> makeScreen() { return std::make_shared<UI>(); }

std::shared_ptr<rt::DisplayObject> UI::getText(const rt::Value& options) { return tm->getText(options); }

void UI::showSplash() {
    auto root = mg_.root.lock();
    if (!root || !mg_.splash) return;
    root->addChild(mg_.splash);
    if (auto stage = root->stage()) {
        // setStageResize() shares this id, so whichever runs first registers the one resize
        // listener. This version also refits the splash, which fitSplash() skips when the splash
        // is not on a stage.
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
        // On a stage 800 wide, a centre part 300 wide goes to x 250.
        center->setX(rt::roundHalfUp((stage->stageWidth() - center->width()) / 2));
        center->setY(rt::roundHalfUp((stage->stageHeight() - center->height()) / 2));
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
    // The engine starts with the frame's current place and size, so updateSize() has to have laid
    // out the container before this is read. Without a frame the four entries are left out.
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

// Runs the callback once, at the next READY. A listener still waiting from an earlier start is
// replaced, so two starts in a row do not run two callbacks. The engine object must already exist,
// as it is used here without a check.
void UI::whenEngineReady(std::function<void()> callback, bool restart) {
    auto cx = mg_.cx;
    if (readyListener_) cx->removeEventListener(readyListener_);
    readyListener_ = cx->addEventListener(engine::CXAPI::READY, [this, callback, restart](rt::Event&) {
        mg_.cx->removeEventListener(readyListener_);
        readyListener_ = 0;
        // Forgetting the orientation makes the next layout select the transition again for the
        // restarted engine.
        if (restart) mm->currentOrientation = MobileManager::Orientation::None;
        callback();
        // The hook comes after the callback, so its handlers find the callback's work done.
        mg_.hook("cxReady", {rt::Value(std::static_pointer_cast<rt::DisplayObject>(mg_.cx))});
    });
}

void UI::startCX(std::function<void()> callback) {
    auto root = mg_.root.lock();
    cxContainer = container(mg_.newInstance("CXContainer"));
    if (!cxContainer) cxContainer = std::make_shared<rt::DisplayObjectContainer>();
    if (auto frame = child(cxContainer, "frame")) cxContainer->addChild(frame);
    // The container has to be on the stage before updateSize(), which sizes the book only when it
    // finds it there; the engine options below are then read from the sized frame.
    if (root) root->addChild(cxContainer);
    updateSize();
    // Listening begins before start(), so a READY sent during the start is not missed.
    whenEngineReady(std::move(callback), false);
    // Pairs the engine's asset name with the skin's class name; the first pair is the one where
    // they differ. A class the skin lacks is not registered, and each registered function makes a
    // new instance when called.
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
    // The container and the class assets registered by startCX() stay in use; the options are read
    // afresh, so the engine gets the frame as it is now.
    whenEngineReady(std::move(callback), true);
    mg_.cx->start(engineOptions());
}

// --- the screen

void UI::setCaptions() {
    // The kind of the first entry decides for both captions: a function is handed over as a class
    // asset, anything else goes into the configuration as text.
    rt::Value listen = mg_.lang("listencaption");
    if (listen.isFunction()) {
        mg_.cx->setClassAsset("Listencaption", listen);
        mg_.cx->setClassAsset("Enlargecaption", mg_.lang("enlargecaption"));
        return;
    }
    mg_.cx->setConfigVar("listencaption", listen.toString());
    mg_.cx->setConfigVar("enlargecaption", mg_.langText("enlargecaption"));
}

// Slider values are page indexes from 0, so a book of 12 pages gets a maximum of 11 and 12 ticks.
// buildSlider() and rebuild() both take the page count from here.
void UI::sliderOptions(zentrik::Slider::Options& options) {
    const double pages = mg_.pageCount();
    options.max = pages - 1;
    options.ticks = pages;
}

// Makes a skin part and writes the translated text into its "txt" field. When the class, the field
// or "bg" is missing it logs that and returns what it has, possibly null, so one incomplete skin
// part does not stop the screen.
std::shared_ptr<rt::DisplayObject> UI::captionedPart(const std::string& className, const std::string& key, bool closeButton) {
    auto part = container(mg_.newInstance(className, mg_.designDomain));
    auto field = std::dynamic_pointer_cast<rt::TextField>(child(part, "txt"));
    auto bg = child(part, "bg");
    if (!part || !field || !bg) {
        mg_.log("the design skin has no " + className + " with txt and bg");
        return part;
    }
    field->setText(mg_.langText(key));
    field->setSelectable(false);
    field->setAutoSize(closeButton ? rt::TextFieldAutoSize::Left : rt::TextFieldAutoSize::Center);
    rt::TextFormat format = field->defaultTextFormat();
    format.align = rt::TextFormatAlign::Center;
    InterfaceText::applyFont(format, kArabicCaptionGrowth);
    // The larger Arabic type is lifted by the same 8 px it grows by, and the close button's field
    // then sizes from its right edge.
    if (InterfaceText::arabic()) {
        field->setY(field->y() - kArabicCaptionGrowth);
        if (closeButton) field->setAutoSize(rt::TextFieldAutoSize::Right);
    }
    field->setX(bg->x() + std::floor((bg->width() - field->width()) / 2));
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    InterfaceText::replace(field);
    return part;
}

// Makes new parts on each call, so a rebuild after a change of language or skin passes the engine
// current captions.
void UI::updateCX() {
    if (!mg_.cx) return;
    mg_.cx->setParam("zoomCloseBtn", rt::Value(captionedPart("ZoomCloseBtn", "returnback", true)));
    mg_.cx->setParam("preloaderHigh", rt::Value(captionedPart("HighResPreloader", "loadinghighres", false)));
}

void UI::fullscreenClicked() {
    fullScreen_ = !fullScreen_;
    rt::Device::instance().setFullScreen(fullScreen_);
    mg_.hook("fullscreenActive");
}

// Throws when the container or the skin class is missing; build() catches this and reports the
// failure.
void UI::buildSlider() {
    auto root = mg_.root.lock();
    slider = container(mg_.newInstance("SliderContainer"));
    if (!slider) throw std::runtime_error("the containers have no class SliderContainer");
    auto sliderSkin = mg_.getClass("SliderSkin", mg_.designDomain);
    if (!sliderSkin) throw std::runtime_error("the design skin has no class SliderSkin");
    sliderMC = zentrik::Slider::create(zentrik::SkinClass{"SliderSkin", sliderSkin});
    auto stage = root ? root->stage() : nullptr;
    const double stageW = stage ? stage->stageWidth() : 0;
    zentrik::Slider::Options options;
    options.min = 0;
    sliderOptions(options);
    // Leaves 80 px free on a narrow stage and stops at 600 on a wider one: 500 gives 420, 1000
    // gives 600.
    options.fit = stageW > 600 ? 600 : stageW - 80;
    options.snap = false;
    // The two settings cancel out: a right-to-left book with inverted buttons gets a left-to-right
    // slider, and either one alone gets a right-to-left slider.
    options.rtl = rtl != mg_.param("inverseBtnDirection").toBoolean();
    options.captionStr = "page {current} / {total}";
    options.mobile = mg_.mobile.toBoolean();
    options.fixed = false;
    sliderMC->activate(options);
    sliderMC->addEventListener(zentrik::Slider::CHANGED, [this](rt::Event&) {
        // Snapping is off, so the value can lie between pages; 4.6 goes to page 5.
        if (mg_.cx) mg_.cx->gotoPage(rt::roundHalfUp(sliderMC->value()), true);
    });
    sliderMC->addEventListener(zentrik::Slider::STARTDRAG, [this](rt::Event&) {
        if (!mg_.cx) return;
        // Remembers whether navigation was on, so the end of the drag does not switch it on where
        // it had been off before.
        navigationState_ = mg_.cx->navigationEnabled();
        mg_.cx->disableNavigation();
    });
    sliderMC->addEventListener(zentrik::Slider::ENDDRAG, [this](rt::Event&) {
        if (mg_.cx && navigationState_) mg_.cx->enableNavigation();
    });
    if (auto center = child(slider, "center")) {
        if (auto holder = container(center)) holder->addChild(sliderMC);
        auto frame = child(slider, "frame");
        // Shifts the centre part down from its own y by half the spare height: a frame 60 high and
        // a part 20 high give 20.
        if (frame) center->setY(center->y() + rt::roundHalfUp((frame->height() - center->height()) / 2));
    }
    if (root) root->addChild(slider);
}

void UI::build() {
    try {
        buildScreen();
    } catch (const std::exception& e) {
        // A skin without the screen's classes cannot show the book: say so rather than hang.
        mg_.fail(std::string("the screen cannot be built: ") + e.what());
    }
}

void UI::buildScreen() {
    setCaptions();
    rtl = mg_.settingFlag("rtl");
    auto root = mg_.root.lock();
    global = container(mg_.newInstance("GlobalContainer"));
    if (!global) throw std::runtime_error("the containers have no class GlobalContainer");
    // Index 0 puts the global row beneath everything else on the root.
    if (root) root->addChildAt(global, 0);
    buildSlider();
    if (cxContainer && root) root->addChild(cxContainer);
    if (mg_.settingFlag("fullscreenByDefault")) fullscreenClicked();
    // Parts and engine parameters come before setInteraction() and setStageResize(), because the
    // latter sends a resize that lays out the rows at once and so needs slider and global to
    // exist.
    updateCX();
    setInteraction();
    setStageResize();
    // The page the engine already shows was reached before these listeners existed, so the slider
    // is set by hand. newTarget() is used rather than newTargetEvent(), which would also write to
    // the log and start the thaw timer.
    if (mg_.cx) newTarget(mg_.cx->currentPage());
    mg_.hook("buildPre", {});
}

void UI::rebuild() {
    // A restart may bring another book: its direction and captions are read again.
    setCaptions();
    rtl = mg_.settingFlag("rtl");
    // The slider object is kept and its listeners are not added again; restart() receives the new
    // page count.
    if (sliderMC) {
        zentrik::Slider::Options options;
        sliderOptions(options);
        sliderMC->restart(options);
    }
    if (mg_.settingFlag("fullscreenByDefault")) fullscreenClicked();
    updateCX();
    if (mg_.cx) newTarget(mg_.cx->currentPage());
    mg_.hook("buildPre", {});
    // Sends a resize through the stage, so the layout and other resize listeners run as for a real
    // one.
    if (auto root = mg_.root.lock(); root && root->stage()) root->stage()->dispatchEvent(rt::Event(rt::Event::RESIZE));
}

// --- the engine's events, keys and stage events

void UI::setInteraction() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    // Without a stage the flag stays clear and a later call can still connect; once set, it
    // prevents double listeners until kill() clears it.
    if (!stage || interactive_) return;
    interactive_ = true;
    if (auto cx = mg_.cx) {
        // An event that carries no payload counts as page 0.
        auto page = [](rt::Event& e) {
            auto* payload = dynamic_cast<zentrik::DynamicEvent*>(&e);
            return payload ? payload->param : rt::Value(0);
        };
        // These are added on the engine directly, not through the registry, so their ids are kept
        // for kill() to remove.
        engineListeners_ = {
            cx->addEventListener(engine::CXAPI::NEW_PAGE, [this, page](rt::Event& e) { newPage(page(e)); }),
            cx->addEventListener(engine::CXAPI::REACHED_TARGET, [this, page](rt::Event& e) { newTargetEvent(page(e)); }),
            cx->addEventListener(engine::CXAPI::TRANSITION_STARTED, [this](rt::Event&) { transitionStarted(); }),
        };
    }
    mg_.addListener(stage, rt::KeyboardEvent::KEY_DOWN, [this](rt::Event& e) {
        if (auto* key = dynamic_cast<rt::KeyboardEvent*>(&e)) keyDown(key->keyCode(), key->charCode());
    });
    // init() comes before cxReady(): the first reads the direction and attaches the press, the
    // second selects the transition for the present orientation.
    mm->init(cxContainer);
    listenToStagePanels();
    mm->cxReady();
}

void UI::listenToStagePanels() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    // Has a flag of its own, so a call apart from setInteraction() does not connect the panel
    // events twice.
    if (!stage || panelsHeard_) return;
    panelsHeard_ = true;
    auto param = [](rt::Event& e) {
        auto* payload = dynamic_cast<zentrik::DynamicEvent*>(&e);
        return payload ? payload->param : rt::Value();
    };
    // The payload is kept because hideCurrentPanel() calls its "close" member; the matching hidden
    // event clears it.
    mg_.addListener(stage, "panel_shown", [this, param](rt::Event& e) { currentPanel = param(e); });
    mg_.addListener(stage, "panel_hidden", [this](rt::Event&) { currentPanel = rt::Value(); });
    mg_.addListener(stage, "3d_shown", [this, param](rt::Event& e) { current3d = param(e); });
    mg_.addListener(stage, "3d_hidden", [this](rt::Event&) { current3d = rt::Value(); });
}

void UI::hideCurrentPanel() { currentPanel.get("close").call(); }

void UI::hideCurrent3d() { current3d.get("close").call(); }

void UI::keyDown(uint32_t keyCode, uint32_t /*charCode*/) {
    if (keyCode == rt::Keyboard::RIGHT) nextClicked();
    if (keyCode == rt::Keyboard::LEFT) prevClicked();
}

// Right-to-left and inverse each swap the arrows, and together they cancel. The right arrow goes
// forward with neither or both set, and back with just one; the left arrow does the opposite.
bool UI::turnsToNext(bool rightArrow, bool rtl, bool inverse) { return rightArrow == (rtl == inverse); }

void UI::turn(bool rightArrow) {
    if (!mg_.cx) return;
    if (turnsToNext(rightArrow, rtl, mg_.param("inverseBtnDirection").toBoolean()))
        mg_.cx->nextPage();
    else
        mg_.cx->prevPage();
}

void UI::nextClicked() { turn(true); }

void UI::prevClicked() { turn(false); }

void UI::moveSlider(const rt::Value& page) {
    // While the reader drags, page events must not pull the thumb away.
    if (!sliderMC || sliderMC->dragging()) return;
    double value = 0;
    // A spread arrives as an array and puts the thumb at the mean: pages 4 and 5 give 4.5. An
    // empty array gives 0.
    if (page.isArray()) {
        for (size_t i = 0; i < page.length(); ++i) value += page.at(i).toNumber();
        value = page.length() ? value / page.length() : 0;
    } else {
        value = page.toNumber();
    }
    // Negative values end at 0, as for a spread of -1 and 0; a value that is not a number does
    // too, since the comparison with it fails and 0.0 is kept.
    sliderMC->setValue(std::max(0.0, value));
}

void UI::newPage(const rt::Value& page) { moveSlider(page); }

void UI::newTarget(const rt::Value& page) {
    moveSlider(page);
    // Counterpart of the disable in transitionStarted(). The switches in MobileManager nest, so a
    // disable without its enable would leave swipes off.
    mg_.rootFunc("enableStageMouseInteraction");
}

void UI::newTargetEvent(const rt::Value& page) {
    // The log keeps the reader's way through the book.
    mg_.log("reached page " + (page.isArray() ? page.at(0).toString() : page.toString()));
    newTarget(page);
    // The bars thaw after a delay rather than at the page's arrival; a new transition in that time
    // cancels the timer.
    deoptimizeTimer_ = zentrik::TimeOut(kDeoptimizeDelayMs, [this] { deoptimize(); });
}

void UI::transitionStarted() {
    // A page move that starts before the bars came back keeps them frozen until its own end.
    deoptimizeTimer_.kill();
    optimize();
    mg_.rootFunc("disableStageMouseInteraction");
}

void UI::optimize() {
    // Bars still frozen from the previous page move are not frozen a second time; deoptimize()
    // empties the list and so allows the next freeze.
    if (!frozen_.empty()) return;
    for (const auto& bar : {header, sideControls})
        if (bar) frozen_.emplace_back(bar).freeze();
}

void UI::deoptimize() {
    // Thawing goes through the stored records, so it must precede clear().
    for (FrozenBar& bar : frozen_) bar.thaw();
    frozen_.clear();
}

void UI::enableStageMouseInteraction() { mm->enableStageMouseInteraction(); }

void UI::disableStageMouseInteraction() { mm->disableStageMouseInteraction(); }

// --- services of the root functions

void UI::wait() { WaitPanel::show(); }

void UI::wait(std::function<void()> func) {
    WaitPanel::show();
    // The function runs from a timer, after this call has returned with the panel shown. A
    // standard exception is logged and swallowed so that the panel is still hidden afterwards.
    waitTimer_ = zentrik::TimeOut(kWaitDelayMs, [this, func = std::move(func)] {
        try {
            func();
        } catch (const std::exception& e) {
            mg_.log(std::string("wait: ") + e.what());
        }
        hideWait();
    });
}

void UI::hideWait() { WaitPanel::hide(); }

std::shared_ptr<rt::DisplayObject> UI::dialog(const rt::Value& content, const rt::Value& options) {
    DialogPrompt::Options given = DialogPrompt::fromValue(options);
    // A display object is shown as it is; anything else becomes text, and a null or undefined
    // value becomes an empty string.
    if (auto object = content.displayObject()) return DialogPrompt::show(object, given);
    return DialogPrompt::show(content.isNullish() ? std::string() : content.toString(), given);
}

Screen::Bars UI::bars() const {
    Bars bars;
    bars.side = sideControls;
    // Also false while the orientation is still None, before the transition has first been chosen.
    bars.portrait = mm->currentOrientation == MobileManager::Orientation::Portrait;
    return bars;
}

// --- the layout

void UI::setStageResize() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage) return;
    // Without scaling and aligned to the top left, stage coordinates start at the corner and its
    // size follows the window, which the layout arithmetic relies on.
    stage->setScaleMode(rt::StageScaleMode::NoScale);
    stage->setAlign(rt::StageAlign::TopLeft);
    if (!resizeListener_)
        resizeListener_ = mg_.addListener(stage, rt::Event::RESIZE, [this](rt::Event&) { updateSize(); });
    // Triggers the first layout through the listener instead of waiting for the window to change.
    stage->dispatchEvent(rt::Event(rt::Event::RESIZE));
}

std::pair<std::shared_ptr<rt::DisplayObjectContainer>, const UI::Placement*> UI::row(const std::string& name) const {
    if (name == "slider") return {slider, &sliderOb};
    if (name == "global") return {global, &globalOb};
    // The controls, thumbnail and books rows are not built by this screen.
    return {nullptr, nullptr};
}

// Docks one row, then places the parts inside it by their names; names the clip does not have are
// passed over. The order of the calls matters because dock() shrinks the shared area.
void UI::applyVisualLayout(const std::string& name, Area& area, double stageWidth, double stageHeight) {
    auto [clip, placement] = row(name);
    if (!clip) return;
    auto frame = child(clip, "frame");
    // The frame serves as a measure and is not meant to be seen; its size still counts.
    if (frame) frame->setVisible(false);
    clip->setVisible(placement->visible);
    // A hidden row leaves before docking, so it takes no space from the others.
    if (!placement->visible) return;
    const double frameW = frame ? frame->width() : 0, frameH = frame ? frame->height() : 0;
    const RowLayout::Docked at = RowLayout::dock(*placement, frameW, frameH, area, stageWidth, stageHeight);
    clip->setX(at.x);
    clip->setY(at.y);
    if (frame && at.frameWidth) frame->setWidth(*at.frameWidth);
    if (frame && at.frameHeight) frame->setHeight(*at.frameHeight);
    // Read again, because docking may have changed one side; a top row gets a new width and keeps
    // its skin's height.
    const double fw = frame ? frame->width() : 0, fh = frame ? frame->height() : 0;
    auto place = [&](const char* anchor, auto&& fn) {
        if (auto part = child(clip, anchor)) fn(*part);
    };
    auto half = [](double outer, double inner) { return rt::roundHalfUp((outer - inner) * 0.5); };
    place("top", [&](rt::DisplayObject& o) { o.setY(0); });
    place("stretchY", [&](rt::DisplayObject& o) { o.setHeight(fh); });
    place("stretchX", [&](rt::DisplayObject& o) { o.setX(0), o.setWidth(fw); });
    place("center", [&](rt::DisplayObject& o) { o.setX(half(fw, o.width())); });
    place("centerXY", [&](rt::DisplayObject& o) { o.setX(half(fw, o.width())), o.setY(half(fh, o.height())); });
    place("centerX", [&](rt::DisplayObject& o) { o.setX(half(fw, o.width())), o.setY(0); });
    place("centerOrigin", [&](rt::DisplayObject& o) { o.setX(rt::roundHalfUp(fw * 0.5)); });
    place("left", [&](rt::DisplayObject& o) { o.setX(0); });
    place("right", [&](rt::DisplayObject& o) { o.setX(rt::roundHalfUp(fw - o.width())); });
    place("stretch", [&](rt::DisplayObject& o) { o.setWidth(fw), o.setHeight(fh); });
    // The corner parts are placed by the stage's size, unlike the parts above, which follow the
    // row's frame.
    place("topRight", [&](rt::DisplayObject& o) { o.setX(rt::roundHalfUp(stageWidth - o.width())), o.setY(0); });
    place("topLeft", [&](rt::DisplayObject& o) { o.setX(0), o.setY(0); });
    place("bottomLeft", [&](rt::DisplayObject& o) { o.setX(0), o.setY(rt::roundHalfUp(stageHeight - o.height())); });
    place("bottomRight", [&](rt::DisplayObject& o) {
        o.setX(rt::roundHalfUp(stageWidth - o.width())), o.setY(rt::roundHalfUp(stageHeight - o.height()));
    });
    if (mg_.param("showOutlines").toBoolean()) {
        // Found by name on later passes, so one outline is made per row and then follows the
        // frame.
        auto outline = clip->getChildByName("frameOutline");
        if (!outline) {
            outline = lib::Func::newSquare(rt::ValueObject{{"strokeColor", 0xFF0000}, {"alpha", 0}, {"stroke", 0.1}});
            outline->setName("frameOutline");
            outline->setMouseEnabled(false);
            clip->addChild(outline);
        }
        if (frame) {
            outline->setX(frame->x()), outline->setY(frame->y());
            outline->setWidth(frame->width()), outline->setHeight(frame->height());
        }
    }
}

// One layout pass: settle the size, let each row take its strip, then give the book what is left.
// The order is essential, since the book's rectangle comes from the area the rows have shrunk.
void UI::updateSize(const rt::Value& size) {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage) return;
    double w = stage->stageWidth(), h = stage->stageHeight();
    // Only a size above 0 replaces the stage's own, so a call without arguments uses the real
    // stage.
    if (double sw = size.get("stageWidth").toNumber(); sw > 0) w = sw;
    if (double sh = size.get("stageHeight").toNumber(); sh > 0) h = sh;
    rt::Value minimum = rt::ValueObject{{"minWidth", 400}, {"minHeight", 300}};
    mg_.hook("setMinDimensions", {minimum});
    // The minimum is read back after the hook, which can thus change it. With the defaults, a
    // stage of 320 x 480 is laid out as 400 x 480.
    w = std::max(w, minimum.get("minWidth").toNumber());
    h = std::max(h, minimum.get("minHeight").toNumber());
    Area area{0, h, 0, w};
    const bool bookShown = cxContainer && cxContainer->stage();
    if (bookShown) {
        const MobileManager::Insets insets = mm->updateSize();
        area.right -= insets.right;
        area.bottom -= insets.bottom;
        area.top += insets.top;
    }
    // Rows listed first take their strips first, so the slider docks before the global row. Names
    // for which row() returns no clip are skipped.
    for (const char* name : {"controls", "thumbnails", "slider", "books", "global"}) applyVisualLayout(name, area, w, h);
    if (bookShown) {
        const RowLayout::Rect book = RowLayout::book(area);
        cxContainer->setX(book.x);
        cxContainer->setY(book.y);
        auto frame = child(cxContainer, "frame");
        const double frameW = book.width, frameH = book.height;
        if (frame) {
            frame->setWidth(frameW);
            frame->setHeight(frameH);
        }
        // Before it is ready, the engine gets its size through engineOptions() instead.
        if (mg_.cx && mg_.cx->ready()) {
            rt::Value holder = rt::ValueObject{{"container", rt::Value(std::static_pointer_cast<rt::DisplayObject>(cxContainer))}};
            mg_.hook("cxUpdateSizePre", {holder});
            // A hook may put another container in the holder; it then takes over for later passes,
            // while the size computed above still goes to the engine.
            if (auto replaced = container(holder.get("container").displayObject())) cxContainer = replaced;
            mg_.cx->updateSize(frameW, frameH);
        }
    }
    WaitPanel::updateSize();
    mg_.hook("updateSize", {});
}

// Takes the screen down so that a later one can be built: engine listeners, timers and registry
// listeners go first, then the clips leave their parents, the engine is disposed and the pointers
// are dropped. The guard flags are cleared too, otherwise a later setInteraction() would connect
// nothing.
void UI::kill() {
    if (readyListener_ && mg_.cx) mg_.cx->removeEventListener(readyListener_);
    if (mg_.cx)
        for (rt::ListenerId id : engineListeners_) mg_.cx->removeEventListener(id);
    engineListeners_.clear();
    readyListener_ = 0;
    resizeListener_ = 0;  // the registry's tear-down removes it
    interactive_ = panelsHeard_ = false;
    // Both timers call back into this object, so they are stopped before the parts they use are
    // released.
    deoptimizeTimer_.kill();
    waitTimer_.kill();
    mg_.removeListeners();
    WaitPanel::reset();
    for (const auto& part : {std::static_pointer_cast<rt::DisplayObject>(cxContainer), std::static_pointer_cast<rt::DisplayObject>(global),
                             std::static_pointer_cast<rt::DisplayObject>(slider)})
        if (part && part->parent()) part->parent()->removeChild(part);
    if (mg_.cx) mg_.cx->dispose();
    tm->dispose();
    global.reset();
    slider.reset();
    sliderMC.reset();
    cxContainer.reset();
    header.reset();
    sideControls.reset();
    currentPanel = current3d = rt::Value();
    frozen_.clear();
}

}  // namespace shell
