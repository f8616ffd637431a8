/*
 * Runs a page's queue of bubbles, keeps controls inside the page and fills in captions. Each step
 * of the queue fits one bubble into the page, shows it and sets a timer for the next index, until
 * the index passes the end. A new start replaces the pending step, so one chain runs at a time.
 */
#include "engine/content/utils/Visuals.h"

#include <cctype>

#include "engine/Manager.h"
#include "engine/content/items/base/Bubble.h"
#include "engine/page/Page.h"
#include "library/Func.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/text/TextField.h"

namespace engine {

Visuals::Visuals(const std::shared_ptr<Page>& p) : page(p) {}

// Held weakly: items own this object through their context, and a strong pointer back would keep
// both alive for good.
void Visuals::addToPopupQueue(const std::shared_ptr<Bubble>& ob) { popupQueue.push_back(ob); }

void Visuals::showPopupQueue(size_t index) {
    if (index >= popupQueue.size()) return;
    // An item that is gone is skipped, but its 200 ms still pass before the next one.
    if (auto item = popupQueue[index].lock()) {
        if (item->bubbleBtn) verifyOutOfBounds(*item->bubbleBtn, true);
        if (auto icons = item->part("icons")) verifyOutOfBounds(*icons);
        item->showBubble();
    }
    std::weak_ptr<Visuals> weak = weak_from_this();
    popupTimer.kill();
    popupTimer = zentrik::TimeOut(kPopupStepMs, [weak, index] {
        if (auto self = weak.lock()) self->showPopupQueue(index + 1);
    });
}

void Visuals::verifyOutOfBounds(rt::DisplayObject& btn, bool scaleToStage) {
    auto p = page.lock();
    if (!p) return;
    // Scaled before measuring, because the bounds depend on the scale.
    if (scaleToStage) Asset::showAtOwnSize(btn);
    const rt::Rectangle b = btn.getBounds(p.get());
    double dx = 0, dy = 0;
    if (b.x < 0) dx += -b.x + 6;
    if (b.y < 0) dy += -b.y + 6;
    // A right edge at 820 on a page 800 wide, with a button 40 wide, gives a shift of -(20 + 20) =
    // -40. The other three sides use a fixed margin of 6.
    if (b.right() > p->w) dx -= (b.right() - p->w) + btn.width() / 2;
    if (b.bottom() > p->h) dy -= (b.bottom() - p->h) + 6;
    btn.setX(btn.x() + dx);
    btn.setY(btn.y() + dy);
}

void Visuals::applyCaptionText(rt::DisplayObject& mc, const std::string& str) {
    auto* button = dynamic_cast<rt::DisplayObjectContainer*>(&mc);
    if (!button) return;
    auto captionTxt = button->getChildByName("captionTxt");
    Manager& mg = Manager::getInstance();
    const std::string caption = mg.config(str);
    // A configured caption ends the work here, even when the button has no text field to take it.
    if (!caption.empty()) {
        if (auto field = std::dynamic_pointer_cast<rt::TextField>(captionTxt)) field->setText(caption);
        return;
    }
    std::string className = str;
    // "enlargecaption" becomes "Enlargecaption". The cast matters because toupper is undefined for
    // negative char values.
    if (!className.empty()) className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
    auto picture = mg.newInstance(className);
    if (!picture) return;
    lib::Func::colorize(*picture, 0xFFFFFF, 1);
    picture->setMouseEnabled(false);
    if (auto container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(picture))
        container->setMouseChildren(false);
    // The picture takes its place from the text field, so the position is read before the field is
    // removed.
    if (captionTxt) {
        picture->setX(captionTxt->x() + 5);
        picture->setY(captionTxt->y() - 2);
        button->removeChild(captionTxt);
    }
    button->addChild(picture);
}

void Visuals::hideAllBubbles() {
    for (const auto& weak : popupQueue)
        if (auto item = weak.lock()) item->hideBubble();
}

}  // namespace engine
