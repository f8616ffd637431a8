#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/Zentrik/Utils/TimeOut.h"

namespace rt {
class DisplayObject;
}

namespace engine {

class Bubble;
class Page;

// One page's bubbles shown one after another (200 ms apart), controls kept inside the page, and
// the bubbles' captions.
class Visuals : public std::enable_shared_from_this<Visuals> {
public:
    static constexpr double kPopupStepMs = 200;

    explicit Visuals(const std::shared_ptr<Page>& page);

    void addToPopupQueue(const std::shared_ptr<Bubble>& ob);
    // Shows the bubble at `index`, and the next ones 200 ms apart.
    void showPopupQueue(size_t index = 0);
    void stopPopupQueue() { popupTimer.kill(); }
    // Moves the control back inside the page where its bounds stick out; with `scaleToStage` it is
    // first scaled to show at its own size on screen.
    void verifyOutOfBounds(rt::DisplayObject& btn, bool scaleToStage = false);
    // The caption of bubble button `mc` from the config value `str`; without one, the library
    // class named like the key with a capital first letter, tinted white, in place of `captionTxt`.
    static void applyCaptionText(rt::DisplayObject& mc, const std::string& str);
    void hideAllBubbles();

    std::weak_ptr<Page> page;
    std::vector<std::weak_ptr<Bubble>> popupQueue;
    zentrik::TimeOut popupTimer;
};

}  // namespace engine
