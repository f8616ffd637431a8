/*
 * Presses and releases arrive as stage coordinates and meet in released(), which hands their
 * distance and time to swipe() and turns the engine's page. The same object compares the stage's
 * shape with the book's to choose a transition. Both paths do nothing until the engine reports
 * ready, so cxReady() has to run after that to select the first transition.
 */
#include "shell/layout/v2mobile/MobileManager.h"

#include <cmath>

#include "engine/control/CorvadexV2.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"

namespace shell {

namespace {

// Reads the first matching node; a variable that is not configured counts as 0.
double configNumber(const engine::CorvadexV2& cx, const char* name) {
    auto nodes = cx.getConfigVar(name);
    return nodes.empty() ? 0 : rt::Value::stringToNumber(nodes.front().text().get());
}

}  // namespace

MobileManager::MobileManager() : mg_(Manager::getInstance()) {}

MobileManager::~MobileManager() = default;

void MobileManager::init(const std::shared_ptr<rt::DisplayObject>& cxContainer) {
    rtl_ = mg_.settingFlag("rtl");
    if (!cxContainer) return;
    mg_.addListener(cxContainer, rt::MouseEvent::MOUSE_DOWN, [this](rt::Event& e) {
        if (auto* mouse = dynamic_cast<rt::MouseEvent*>(&e)) pressed({mouse->stageX(), mouse->stageY()});
    });
    attachStage();
}

void MobileManager::attachStage() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    // A non-zero release_ means the listener is attached, so a second call from init() or the last
    // enable adds no duplicate.
    if (!stage || release_) return;
    // Low priority: the page curl's own release handler runs first and its automatic turn wins.
    release_ = mg_.listeners.add(
        stage, rt::MouseEvent::MOUSE_UP,
        [this](rt::Event& e) {
            if (auto* mouse = dynamic_cast<rt::MouseEvent*>(&e)) released({mouse->stageX(), mouse->stageY()});
        },
        false, -1);
}

void MobileManager::detachStage() {
    if (release_) mg_.removeListener(release_);
    release_ = 0;
    // Drops a half-made swipe, so a release after the next enable cannot complete a press from
    // before the disable.
    pressing_ = false;
}

void MobileManager::enableStageMouseInteraction() {
    if (disabled_ == 0) return;
    if (--disabled_ == 0) attachStage();
}

void MobileManager::disableStageMouseInteraction() {
    if (disabled_++ == 0) detachStage();
}

void MobileManager::pressed(const rt::Point& at) {
    if (!stageInteraction()) return;
    pressing_ = true;
    pressAt_ = at;
    pressTime_ = rt::Scheduler::instance().now();
}

void MobileManager::released(const rt::Point& at) {
    if (!pressing_) return;
    pressing_ = false;
    auto cx = mg_.cx;
    if (!cx || !cx->ready()) return;
    switch (swipe(at.x - pressAt_.x, rt::Scheduler::instance().now() - pressTime_, rtl_)) {
        case Swipe::Next:
            cx->nextPage();
            break;
        case Swipe::Previous:
            cx->prevPage();
            break;
        case Swipe::None:
            break;
    }
}

MobileManager::Swipe MobileManager::swipe(double dx, double ms, bool rtl) {
    // The floor of 1 ms avoids a division by zero; 120 px leftward in 200 ms gives -0.6, fast
    // enough for a turn.
    const double speed = dx / std::max(1.0, ms);
    if (std::abs(speed) < kSwipeSpeed) return Swipe::None;
    return (speed < 0) != rtl ? Swipe::Next : Swipe::Previous;
}

bool MobileManager::bookIsPortrait() const {
    if (!mg_.cx) return true;
    return configNumber(*mg_.cx, "height") > configNumber(*mg_.cx, "width");
}

MobileManager::Insets MobileManager::updateSize() {
    auto root = mg_.root.lock();
    auto stage = root ? root->stage() : nullptr;
    if (!stage) return {};
    const bool landscape = stage->stageWidth() > stage->stageHeight() && bookIsPortrait();
    const Orientation now = landscape ? Orientation::Landscape : Orientation::Portrait;
    // The orientation is recorded only together with the transition, so a change seen before the
    // engine is ready is still pending on the next call.
    if (now != currentOrientation && mg_.cx && mg_.cx->ready()) {
        currentOrientation = now;
        mg_.cx->selectTransition(landscape ? "PageFlip" : "PageSlide");
    }
    // No button bar is built yet: it takes nothing from the edges.
    return {};
}

void MobileManager::cxReady() {
    // None equals neither computed orientation, so updateSize() sees a change even if the screen
    // has not turned.
    currentOrientation = Orientation::None;
    updateSize();
}

}  // namespace shell
