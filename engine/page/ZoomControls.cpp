/*
 * Puts a close button, a scale slider and pan mode icons at the top edge of the stage while a page
 * is zoomed, and takes them away again. Each control is placed just above the edge and tweened
 * down; hiding tweens it back up and then detaches it. User input leaves through the actions_
 * callbacks, so the zoom itself changes elsewhere. The close button has to be shown first, because
 * the slider and the icons take their x from its width. Bar positions are in the coordinates of
 * the host container that PageZoom supplies.
 */
#include "engine/page/ZoomControls.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/Manager.h"
#include "engine/page/PageZoom.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"
#include "runtime/text/TextField.h"

namespace engine {

namespace {

const rt::Easing kInOut(rt::Easing::Family::Cubic, rt::Easing::Mode::InOut);

// Places `control` just above the stage's top edge (moved down by the offset), at host x `x`.
void placeAbove(rt::DisplayObject& control, double x, double top) {
    control.setX(std::round(x));
    // The control's bottom edge meets `top`: with top 0 and height 40, y is -40.
    control.setY(std::round(top - control.height()));
}

// A close button drawn here, for hosts and libraries that give none: a zoom that cannot be closed
// would hold the engine for good.
std::shared_ptr<rt::DisplayObject> plainCloseButton() {
    auto button = std::make_shared<rt::Sprite>();
    button->setName("plainCloseBtn");
    rt::Graphics& g = button->graphics();
    g.beginFill(0x333333, 0.9);
    g.drawCircle(22, 22, 18);
    g.endFill();
    // Set after the fill has ended, so the cross is stroked and the circle gets no outline.
    g.lineStyle(3, 0xFFFFFF);
    g.moveTo(15, 15);
    g.lineTo(29, 29);
    g.moveTo(29, 15);
    g.lineTo(15, 29);
    button->setButtonMode(true);
    return button;
}

}  // namespace

ZoomControls::ZoomControls(Actions actions) : actions_(std::move(actions)) {}

ZoomControls::~ZoomControls() {
    // Goes before the slider is detached, since the stage that holds these listeners is found
    // through the slider.
    removeSliderHandlers();
    if (closeBtn) closeBtn->removeEventListener(clickListener_);
    // The slider's own handlers reach this object.
    if (auto parent = zoomSlider ? zoomSlider->parent() : nullptr) parent->removeChild(zoomSlider);
}

double ZoomControls::offset() {
    const double value = Manager::getInstance().options.get("zoomBarOffsetY").toNumber();
    // An option that does not read as a number counts as 0; a NaN would spread into the y of each
    // control.
    return std::isnan(value) ? 0 : value;
}

double ZoomControls::centreX() {
    const PageZoom::Frame f = PageZoom::frame();
    return f.x + f.w / 2;
}

double ZoomControls::stageTop() {
    auto host = PageZoom::zContainer();
    // The stage's top edge in host coordinates, which differs from 0 once the host is moved or
    // scaled.
    return host ? host->globalToLocal({0, 0}).y : 0;
}

// Expects a control already put in place by placeAbove. With top 0, height 40 and offset 10 it
// starts at -30 and comes to rest at 10.
void ZoomControls::slideIn(const std::shared_ptr<rt::DisplayObject>& control, double seconds) {
    control->setY(control->y() + offset());
    rt::Tween::to(control, seconds, {.values = {{"y", stageTop() + offset()}}, .ease = kInOut});
}

void ZoomControls::slideOut(const std::shared_ptr<rt::DisplayObject>& control) {
    if (!control) return;
    auto host = PageZoom::zContainer();
    const double to = host ? host->globalToLocal({0, offset() - control->height()}).y : offset() - control->height();
    // The callback holds its own reference, so the control lives until it has left its parent,
    // even if the member is replaced meanwhile.
    rt::Tween::to(control, 0.6, {.values = {{"y", to}}, .ease = kInOut, .onComplete = [control] {
                                     if (auto parent = control->parent()) parent->removeChild(control);
                                 }});
}

// --- coming in

void ZoomControls::showCloseBtn() {
    auto host = PageZoom::zContainer();
    if (!host) throw std::runtime_error("no host container");
    closeBG = Manager::getInstance().newInstance("ZoomCloseBG");
    // Added before the button so that it lies beneath it; a library without this class simply
    // gives no backdrop.
    if (closeBG) host->addChild(closeBG);
    // A button given as a parameter wins over the library's class, and the drawn one is the last
    // resort.
    closeBtn = Manager::getInstance().param("zoomCloseBtn").displayObject();
    if (!closeBtn) closeBtn = Manager::getInstance().newInstance("ZoomCloseBtn");
    if (!closeBtn) {
        Manager::getInstance().log("no class ZoomCloseBtn: the zoom shows a plain close button");
        closeBtn = plainCloseButton();
    }
    host->addChild(closeBtn);
    const double cx = centreX(), top = stageTop();
    for (const auto& control : {closeBG, closeBtn}) {
        if (!control) continue;
        placeAbove(*control, cx - control->width() / 2, top);
        slideIn(control, 0.5);
    }
    // If the same button object is shown again, its earlier handler goes first, so that one click
    // calls close once.
    closeBtn->removeEventListener(clickListener_);
    clickListener_ = closeBtn->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { actions_.close(); });
}

void ZoomControls::showZoomSlider(double targetFactor, double scale) {
    // The range surrounds the target scale: a target of 2 gives 1.4 to 3.4, and a region at scale
    // 2 then shows as (2 - 1.4) / 2 = 30%.
    sliderMin = 0.7 * targetFactor;
    sliderMax = 1.7 * targetFactor;
    zoomSlider = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(Manager::getInstance().newInstance("ZoomSlider"));
    auto host = PageZoom::zContainer();
    if (!zoomSlider || !host) return;
    auto bg = part("bg"), bgDone = part("bgDone"), head = part("head");
    // These three parts are required and are checked before the slider joins the host; the percent
    // text is optional.
    if (!bg || !bgDone || !head) throw std::runtime_error("ZoomSlider lacks bg, bgDone or head");
    bgDone->setX(bg->x());
    bgDone->setY(bg->y());
    head->setY(bg->y() + (bg->height() - head->height()) / 2);
    showRatio((scale - sliderMin) / (sliderMax - sliderMin));
    host->addChild(zoomSlider);
    placeAbove(*zoomSlider, centreX() + (closeBtn ? closeBtn->width() / 2 : 0), stageTop());
    slideIn(zoomSlider, 0.5);
    head->addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) { sliderDown(); });
    // A click on the track moves the head there in one step, without the hold that dragging the
    // head announces.
    for (const auto& track : {bg, bgDone})
        track->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { sliderMove(); });
}

void ZoomControls::showModeIcons(bool fitsVertically) {
    auto host = PageZoom::zContainer();
    if (fitsVertically || !host) return;
    // The icons are built once and kept, so a later call places the same object again.
    if (!modeIcons_)
        modeIcons_ = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(Manager::getInstance().newInstance("ZoomModeIcons"));
    if (!modeIcons_) return;
    const double buttonWidth = closeBtn ? closeBtn->width() : 0;
    // Leaves 100 units between the icons and the close button: centre 500, button 60 and icons 80
    // wide give x 290.
    placeAbove(*modeIcons_, centreX() - buttonWidth / 2 - modeIcons_->width() - 100, stageTop());
    host->addChild(modeIcons_);
    setModeUI("auto");
    slideIn(modeIcons_, 0.3);
}

// The matching icon goes to its "on" frame and the other two to "off"; a type that matches none
// turns them all off.
void ZoomControls::setModeUI(const std::string& type) {
    if (!modeIcons_) return;
    for (const char* name : {"auto", "pause", "drag"})
        if (auto icon = std::dynamic_pointer_cast<rt::MovieClip>(modeIcons_->getChildByName(name)))
            icon->gotoAndStop(type == name ? "on" : "off");
}

// --- the slider

std::shared_ptr<rt::DisplayObject> ZoomControls::part(std::string_view name) const {
    return zoomSlider ? zoomSlider->getChildByName(name) : nullptr;
}

void ZoomControls::showRatio(double ratio) {
    auto bg = part("bg"), head = part("head");
    head->setX(bg->x() + ratio * (bg->width() - head->width()));
    showFill(ratio);
}

// Reads the head's position, so the head must be moved first. The ratio only feeds the text, where
// 0.304 becomes "30%".
void ZoomControls::showFill(double ratio) {
    part("bgDone")->setWidth(part("head")->x() - part("bg")->x());
    if (auto text = std::dynamic_pointer_cast<rt::TextField>(part("percentTxt")))
        text->setText(std::to_string(static_cast<long>(std::lround(ratio * 100))) + "%");
}

void ZoomControls::sliderDown() {
    actions_.holdSlider(true);
    // A second press without a release in between would otherwise overwrite the ids and leave the
    // first pair of listeners on the stage.
    removeSliderHandlers();
    if (auto stage = zoomSlider ? zoomSlider->stage() : nullptr) {
        // Listening on the stage keeps the drag going when the pointer slips off the head.
        moveListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_MOVE, [this](rt::Event&) { sliderMove(); });
        releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { sliderUp(); });
    }
}

void ZoomControls::sliderMove() {
    auto bg = part("bg"), bgDone = part("bgDone"), head = part("head");
    // Also keeps the division by the track's width below from meeting zero.
    if (!bg || !bgDone || !head || bg->width() <= 0) return;
    head->setX(std::clamp(zoomSlider->mouseX() - head->width() / 2, bg->x(), bg->x() + bg->width()));
    const double ratio = (head->x() - bg->x()) / bg->width();
    showFill(ratio);
    // A ratio of 0.5 in a range of 1.4 to 3.4 asks for a scale of 2.4.
    actions_.setFactor(sliderMin + (sliderMax - sliderMin) * ratio);
}

void ZoomControls::sliderUp() {
    removeSliderHandlers();
    actions_.holdSlider(false);
}

void ZoomControls::removeSliderHandlers() {
    if (auto stage = zoomSlider ? zoomSlider->stage() : nullptr) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
    }
    moveListener_ = releaseListener_ = 0;
}

// --- leaving and size changes

void ZoomControls::hide() {
    removeSliderHandlers();
    // The button stays visible while it slides out, so its handler goes at once and a late click
    // cannot ask for a second close.
    if (closeBtn) closeBtn->removeEventListener(std::exchange(clickListener_, 0));
    for (const auto& control : {closeBG, closeBtn, std::shared_ptr<rt::DisplayObject>(zoomSlider),
                                std::shared_ptr<rt::DisplayObject>(modeIcons_)})
        slideOut(control);
}

void ZoomControls::updateSize() {
    const PageZoom::Frame f = PageZoom::frame();
    // Only x follows the new frame, so a slide still changing y runs on: a 60 wide button in a
    // frame 1000 wide at x 0 goes to 470.
    for (const auto& control : {closeBG, closeBtn})
        if (control) control->setX(f.x + (f.w - control->width()) / 2);
    if (zoomSlider) zoomSlider->setX(centreX() + (closeBtn ? closeBtn->width() / 2 : 0));
}

}  // namespace engine
