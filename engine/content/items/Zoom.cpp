/*
 * Turns a click on a bubble button into a zoom of the item's region. The click hides the page's
 * bubbles and starts a short timer, which then opens a page window over the region and activates
 * its zoom. Every way out of the zoom step, be it a refusal, an error or the end of the zoom, has
 * to restart the bubble queue, because the click has already hidden it. The callbacks hold weak
 * pointers, so a running zoom does not keep the page's queue or the root alive.
 */
#include "engine/content/items/Zoom.h"

#include <exception>
#include <optional>

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/utils/Visuals.h"
#include "engine/control/CXAPI.h"
#include "engine/page/Page.h"
#include "engine/page/PageWindow.h"
#include "engine/page/PageZoom.h"
#include "library/Func.h"
#include "runtime/animation/Tween.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

void Zoom::create(pugi::xml_node xml) {
    place(xml);
    factor = number(xml, "factor");
    auto bg = part("bg");
    if (bg) {
        bg->setMouseEnabled(false);
        // Hidden and at alpha 0, so that over() has something to fade in from.
        bg->setVisible(false);
        bg->setAlpha(0);
    }
    bubbleBtn = part("zoomBtn");
    // Without the button there is nothing to click; the item is still placed on the page.
    if (!bubbleBtn) return;
    bubbleBtn->setX(regionWidth_ / 2);
    bubbleBtn->setY(-5);
    bubbleBtn->addEventListener(rt::MouseEvent::MOUSE_OVER, [this](rt::Event&) { over(); });
    bubbleBtn->addEventListener(rt::MouseEvent::MOUSE_OUT, [this](rt::Event&) { out(); });
    bubbleBtn->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { clicked(); });
    bubbleBtn->setVisible(false);
    Visuals::applyCaptionText(*bubbleBtn, "enlargecaption");
}

void Zoom::over() {
    auto bg = part("bg");
    if (!bg) return;
    bg->setVisible(true);
    rt::Tween::to(bg, 0.3, {.values = {{"alpha", 1}}});
}

void Zoom::out() {
    auto bg = part("bg");
    if (!bg) return;
    // The tween's callback holds the backdrop weakly and hides it only after the fade has run.
    std::weak_ptr<rt::DisplayObject> weak = bg;
    rt::Tween::to(bg, 0.3, {.values = {{"alpha", 0}}, .onComplete = [weak] {
                                if (auto b = weak.lock()) b->setVisible(false);
                            }});
}

void Zoom::clicked() {
    if (visuals_) visuals_->hideAllBubbles();
    // Drops a zoom still waiting from an earlier click, so two quick clicks start one.
    zoomTimer_.kill();
    zoomTimer_ = zentrik::TimeOut(kZoomDelayMs, whileAlive([](Asset& self) { static_cast<Zoom&>(self).zoomRegion(); }));
}

void Zoom::zoomRegion() {
    Manager& mg = *External::mg;
    std::weak_ptr<Visuals> visuals = visuals_;
    const auto bubblesBack = [visuals] {
        if (auto v = visuals.lock()) v->showPopupQueue(0);
    };
    // One zoom at a time: a second one would take the engine from the first.
    if (mg.param("busy").toBoolean() || PageZoom::currentRegion()) {
        bubblesBack();
        return;
    }
    try {
        auto bg = part("bg");
        // The region is the item's own position on the page, with the backdrop's size when the
        // clip has one.
        window_ = PageWindow::make(id, {x(), y(), bg ? bg->width() : regionWidth_, bg ? bg->height() : regionHeight_},
                                   false);
        std::weak_ptr<rt::MovieClip> root = mg.root();
        const auto dispatch = [root](const char* type) {
            if (auto r = root.lock()) r->dispatchEvent(rt::Event(type));
        };
        // Without a factor the box doubles the page's size on screen.
        std::optional<double> target;
        // A missing or non-numeric factor was read as 0 and lands in the other branch. There a
        // page shown at 0.6 in the zoom container gets a target of 1.2; if the page, container or
        // scale is lacking, no target is passed on.
        if (factor > 0) {
            target = factor;
        } else if (auto page = window_->page()) {
            if (auto host = PageZoom::zContainer())
                if (auto scale = lib::Func::relScale(*page, host.get())) target = 2 * *scale;
        }
        window_->pz->activate({.factor = target,
                               .onZoomed = [dispatch] { dispatch(CXAPI::ZOOMED); },
                               .onKill =
                                   [dispatch, bubblesBack] {
                                       // The bubbles start again before the event goes out, so its
                                       // listeners run with the queue already restarted.
                                       bubblesBack();
                                       dispatch(CXAPI::ZOOM_COMPLETE);
                                   }});
    } catch (const std::exception& e) {
        mg.log(std::string("Zoom item err: ") + e.what());
        bubblesBack();
    }
}

void Zoom::stopInteraction() {
    // A zoom still waiting must not open once the item's page has been left.
    zoomTimer_.kill();
    Bubble::stopInteraction();
}

}  // namespace engine
