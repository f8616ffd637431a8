// Pointer and touch input of the page curl: corner buttons on desktop, a horizontal drag on mobile.
#include <cmath>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

namespace {

constexpr double kDragPrecacheShare = 0.9;

}  // namespace

void PageFlip::callHook(const char* name) {
    Manager::getInstance().hook(name, {hookObject("PageFlip")});
}

// The button's id is read once, here, so a later change of that field does not reach the
// listeners. They hold a weak pointer and do nothing once the PageFlip is gone.
void PageFlip::listenToButtons(rt::Sprite& btn) {
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    const int id = int(btn.field("id").toNumber());
    btn.addEventListener(rt::MouseEvent::MOUSE_OVER, [weak, id](rt::Event&) {
        if (auto flip = weak.lock()) flip->cornerOver(id);
    });
    btn.addEventListener(rt::MouseEvent::MOUSE_OUT, [weak](rt::Event&) {
        if (auto flip = weak.lock()) flip->cornerOut();
    });
    btn.addEventListener(rt::MouseEvent::MOUSE_DOWN, [weak, id](rt::Event&) {
        if (auto flip = weak.lock()) flip->cornerDown(id);
    });
}

// Listeners are removed from the stage they were added to, which is remembered in listenedStage_,
// even if the container has since moved to another. An id of 0 stands for no listener.
void PageFlip::stopListeningToStage() {
    if (auto stage = listenedStage_.lock()) {
        if (releaseListener_) stage->removeEventListener(releaseListener_);
        if (moveListener_) stage->removeEventListener(moveListener_);
    }
    releaseListener_ = moveListener_ = 0;
    listenedStage_.reset();
}

// --- desktop

void PageFlip::cornerOver(int id) {
    if (!mouseInteractionEnabled_ || ended_) return;
    if (state_ == State::Drag || state_ == State::Auto) return;
    // A page on its way over to the other side cannot be caught again, but one falling back
    // (Substate::Return) can.
    if (state_ == State::Release && substate_ == Substate::Flip) return;
    currentBtn_ = id;
    state_ = State::Over;
    activateFlipping();
}

void PageFlip::cornerOut() {
    if (!mouseInteractionEnabled_ || state_ != State::Over) return;
    state_ = State::Out;
    // Zero makes the next cornerMove take the page's present place as the start of the way back.
    time_ = 0;
}

void PageFlip::cornerDown(int id) {
    if (!mouseInteractionEnabled_ || ended_) return;
    // The first press sets doubleClickProg_ and the timer clears it after kDoublePressMs. A second
    // press within that time turns the page by itself instead of starting a drag.
    if (doubleClickProg_) {
        cornerDoubleClicked(id);
        return;
    }
    clickTimer_.kill();
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    clickTimer_ = zentrik::TimeOut(kDoublePressMs, [weak] {
        if (auto flip = weak.lock()) flip->doubleClickProg_ = false;
    });
    doubleClickProg_ = true;
    // A press on a corner that is falling back lifts it again, since a drag can start from
    // State::Over alone.
    if (state_ == State::Out) cornerOver(id);
    if (state_ != State::Over) return;
    auto stage = container_->stage();
    if (!stage) return;
    stopListeningToStage();
    listenedStage_ = stage;
    // The release is awaited on the stage, because the pointer has usually left the corner button
    // by then.
    releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
        if (auto flip = weak.lock()) flip->cornerRelease();
    });
    state_ = State::Drag;
    handleCoverPageTween(CornerLocation::ofButton(id));
    callHook("manualFlipStart");
}

void PageFlip::cornerDoubleClicked(int id) {
    doubleClickProg_ = false;
    currentBtn_ = id;
    if (spreads_.forwards(CornerLocation::ofButton(id)))
        nextPage();
    else
        prevPage();
}

// The side of the spine decides. With W() at 400, a right corner let go at 350 flips and one at
// 450 returns; exactly at 400 it returns, whichever corner it is.
void PageFlip::cornerRelease() {
    if (ended_) return;
    state_ = State::Release;
    const double at = turnX();
    const bool flip = loc_.left() ? at > W() : at < W();
    substate_ = flip ? Substate::Flip : Substate::Return;
    time_ = 0;
    if (!mobile()) stopListeningToStage();
    if (!flip) handleCoverPageTween(Page::currentPage().value_or(0), {.sourceSide = loc_});
    callHook("manualFlipEnd");
}

// --- mobile

void PageFlip::mouseDown() {
    if (!mouseInteractionEnabled_ || ended_) return;
    auto stage = container_->stage();
    if (!stage) return;
    movedOffset_ = false;
    // Measured in pageContainer_, where the spine is at W(), so mouseMove can tell from it which
    // half the drag began in.
    initMouseX_ = pageContainer_->mouseX();
    stopListeningToStage();
    listenedStage_ = stage;
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    moveListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_MOVE, [weak](rt::Event&) {
        if (auto flip = weak.lock()) flip->mouseMove();
    });
    releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
        if (auto flip = weak.lock()) flip->mouseUp();
    });
    callHook("manualFlipStart");
}

// Acts once per drag: when the pointer has gone further than kMobileDragThreshold it sets up the
// turn and raises movedOffset_. From then on the page follows through moveDragMobile, called on
// the tick.
void PageFlip::mouseMove() {
    if (!mouseInteractionEnabled_ || ended_ || movedOffset_ || !initMouseX_) return;
    if (std::abs(pageContainer_->mouseX() - *initMouseX_) <= kMobileDragThreshold) return;
    // A released page still on its way over is relabelled as an automatic turn, so that
    // endAutoAction, which ignores other states, closes it with its events before the new drag
    // begins.
    if (state_ == State::Release && substate_ == Substate::Flip) {
        state_ = State::Auto;
        substate_ = spreads_.forwards(loc_) ? Substate::Next : Substate::Prev;
    }
    if (state_ == State::Auto) endAutoAction();
    currentBtn_ = *initMouseX_ > W() ? 1 : 0;
    loc_ = CornerLocation::ofButton(currentBtn_);
    movedOffset_ = true;
    state_ = State::DragMobile;
    // A second start position, in container_ coordinates, because moveDragMobile measures the
    // travel there.
    initContainerMouseX_ = container_->mouseX();
    if (Page::currentPage().value_or(0) == 0) handleCoverPageTween(loc_);
    activateFlipping();
    for (const auto& page : {underneathPage_, rotatingPage_, front_.left, front_.right})
        if (page) page->precache(kDragPrecacheShare * H());
    rasterize();
    // Idle caching would compete with the drag; mouseUp schedules it again.
    precacheTimer_.kill();
}

void PageFlip::mouseUp() {
    if (!mouseInteractionEnabled_ || ended_) return;
    stopListeningToStage();
    if (state_ == State::DragMobile) handleCoverPageTween(loc_);
    initMouseX_.reset();
    initContainerMouseX_.reset();
    if (!movedOffset_) return;
    movedOffset_ = false;
    // Without a rotating page there is nothing to let go. cornerRelease calls the manualFlipEnd
    // hook itself, so the call at the end is for the other case.
    const bool released = rotatingPage_ != nullptr;
    if (released) cornerRelease();
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    releaseCacheTimer_.kill();
    releaseCacheTimer_ = zentrik::TimeOut(kMobileReleaseCacheMs, [weak] {
        auto flip = weak.lock();
        if (!flip || flip->ended_) return;
        flip->derasterize();
        flip->restartPrecache(2 * kPrecacheIntervalMs);
    });
    if (!released) callHook("manualFlipEnd");
}

}  // namespace engine
