/*
 * Plays one sound at a time for all boxes through a shared player and seek bar, while a weak
 * pointer remembers which box is current. A play click takes over from the previous box, loads the
 * sound, swaps the bubble for the stop and pause buttons and moves the seek bar into this box. A
 * stop click and the natural end of a sound share one path, which fades the buttons out and only
 * then brings the bubble back and clears the current box. Leaving the pages uses a second path
 * that does the same clearing at once, without fades.
 */
#include "engine/content/items/Audio.h"

#include <exception>

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/items/AudioController.h"
#include "engine/content/utils/MediaPath.h"
#include "engine/content/utils/Visuals.h"
#include "engine/control/CXAPI.h"
#include "library/Zentrik/Utils/Audio.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

namespace {

// Fades `object` to `alpha`; at 0 it is hidden at the end.
void fade(const std::shared_ptr<rt::DisplayObject>& object, double alpha, double seconds, double delay = 0) {
    // Callers may pass the result of a lookup directly, as a missing part is ignored here. Nothing
    // here makes the object visible, so a fade towards 1 needs setVisible(true) first.
    if (!object) return;
    std::weak_ptr<rt::DisplayObject> weak = object;
    rt::Tween::to(object, seconds, {.values = {{"alpha", alpha}}, .delay = delay, .onComplete = [weak, alpha] {
                                        if (auto o = weak.lock(); o && alpha == 0) o->setVisible(false);
                                    }});
}

}  // namespace

Audio::Audio(const ItemContext& context) : Bubble(context, "AudioBox") {}

Audio::~Audio() = default;

// The completion listener is added only when the player is made, so it exists once however many
// boxes play. It captures no box, because soundComplete() looks up the current one when the sound
// ends.
const std::shared_ptr<zentrik::Audio>& Audio::player() {
    if (!player_) {
        player_ = std::make_shared<zentrik::Audio>();
        player_->addListener(zentrik::Audio::SOUND_COMPLETE, [](rt::Event&) { soundComplete(); });
    }
    return player_;
}

// Fading is tested before the icon because the current box stays set until its buttons have faded
// out. The icon's label names what a click would do next, so "play" means the sound is paused. A
// box without the icon counts as playing.
Audio::State Audio::state() {
    auto playing = current();
    if (!playing) return State::None;
    if (fading_) return State::Fading;
    auto icon = playing->pauseIcon();
    return icon && icon->currentLabel() == "play" ? State::Paused : State::Playing;
}

std::shared_ptr<rt::DisplayObject> Audio::bgPart(const char* name) const {
    auto bg = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("bg"));
    return bg ? bg->getChildByName(name) : nullptr;
}

std::shared_ptr<rt::MovieClip> Audio::pauseIcon() const {
    auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("icons"));
    auto pause = icons ? std::dynamic_pointer_cast<rt::DisplayObjectContainer>(icons->getChildByName("pauseBtn")) : nullptr;
    return pause ? std::dynamic_pointer_cast<rt::MovieClip>(pause->getChildByName("icon")) : nullptr;
}

// Both highlights start transparent and hidden, and the background takes no mouse input. The stop,
// pause and play buttons also start hidden, each with its click handler already attached.
void Audio::create(pugi::xml_node xml) {
    place(xml);
    source = text(xml, "source");
    if (auto bg = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("bg"))) {
        bg->setMouseEnabled(false);
        bg->setMouseChildren(false);
    }
    for (const char* highlight : {"over", "active"})
        if (auto h = bgPart(highlight)) {
            h->setAlpha(0);
            h->setVisible(false);
        }
    bubbleBtn = part("playBtn");
    if (bubbleBtn) {
        bubbleBtn->setX(regionWidth_ / 2);
        bubbleBtn->setY(-5);
    }
    auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("icons"));
    if (icons) {
        // Centres the button row and lifts it 10 above the region's top edge. With a region 200
        // wide and a row of 60 by 30, x is (200 - 60) / 2 = 70 and y is -30 - 10 = -40.
        icons->setX((regionWidth_ - icons->width()) / 2);
        icons->setY(-icons->height() - 10);
        if (auto stop = icons->getChildByName("stopBtn")) {
            stop->setVisible(false);
            stop->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { stopClicked(); });
        }
        if (auto pause = icons->getChildByName("pauseBtn")) {
            pause->setVisible(false);
            pause->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { pauseClicked(); });
        }
    }
    if (bubbleBtn) {
        bubbleBtn->addEventListener(rt::MouseEvent::MOUSE_OVER, [this](rt::Event&) { over(); });
        bubbleBtn->addEventListener(rt::MouseEvent::MOUSE_OUT, [this](rt::Event&) { out(); });
        bubbleBtn->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { playClicked(); });
        bubbleBtn->setVisible(false);
        Visuals::applyCaptionText(*bubbleBtn, "listencaption");
    }
}

// A visible stop button marks a box that is playing or still fading out, and its bubble must not
// cover that state. Code that ends playback therefore calls hideControls() before showBubble(), or
// the call would do nothing.
void Audio::showBubble() {
    auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("icons"));
    auto stop = icons ? icons->getChildByName("stopBtn") : nullptr;
    if (stop && stop->visible()) return;
    Bubble::showBubble();
}

// The current box keeps its "active" highlight, so hovering changes nothing there; out() has the
// same guard.
void Audio::over() {
    if (current().get() == this) return;
    if (auto h = bgPart("over")) {
        h->setVisible(true);
        fade(h, 1, kHoverSeconds);
    }
    fade(bgPart("active"), 0, kHoverSeconds);
}

void Audio::out() {
    if (current().get() == this) return;
    dim();
}

void Audio::dim() {
    fade(bgPart("over"), 0, kHoverSeconds);
    fade(bgPart("active"), 0, kHoverSeconds);
}

void Audio::hideControls() {
    auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("icons"));
    if (!icons) return;
    for (const char* name : {"stopBtn", "pauseBtn"})
        if (auto b = icons->getChildByName(name)) {
            // A fade still running on the button would go on changing its alpha, and the fade-out
            // from stopClicked() also carries a completion that clears the current box.
            rt::Tween::killTweensOf(b.get());
            b->setVisible(false);
        }
}

// Only detaches the bar from its box; the shared pointer keeps it for the next sound.
void Audio::takeOutSeekBar() {
    if (!seekBar_) return;
    if (auto parent = seekBar_->parent()) parent->removeChild(seekBar_);
}

void Audio::playClicked() {
    // Hands over from another box at once, without its fade-out. Its buttons are hidden before its
    // bubble is asked for, since showBubble() refuses while the stop button is visible. Clicking
    // the box that is already current skips this.
    if (auto previous = current(); previous && previous.get() != this) {
        previous->dim();
        previous->hideControls();
        previous->showBubble();
    }
    const auto& audio = player();
    try {
        // The seek bar is made on the first play and throws when its library clip or parts are
        // missing. The sound then plays without a bar, and the next click tries again.
        if (!seekBar_) seekBar_ = AudioController::make(audio);
    } catch (const std::exception& e) {
        External::mg->log(std::string("audio box: no seek bar: ") + e.what());
    }
    audio->stop();
    const auto path = MediaPath::of("audio", source);
    if (!path) return;
    audio->loadVoice(*path, 0);
    if (auto bg = std::dynamic_pointer_cast<rt::MovieClip>(part("bg"))) bg->gotoAndStop("active");
    hideBubble();
    auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(part("icons"));
    if (icons)
        for (const char* name : {"stopBtn", "pauseBtn"})
            if (auto b = icons->getChildByName(name)) {
                // The buttons may still be fading out from a stop click on this same box. Without
                // the kill, that fade's completion could hide them and clear the current box
                // during the new sound.
                rt::Tween::killTweensOf(b.get());
                b->setVisible(true);
                b->setAlpha(0);
                fade(b, 1, kButtonsInSeconds, kButtonsDelaySeconds);
            }
    // A new sound plays: the pause button offers to pause it, whatever it showed before.
    if (auto icon = pauseIcon()) icon->gotoAndStop("pause");
    if (seekBar_) {
        // The one bar moves to whichever box plays. init() then takes position and height from
        // this box, so it has to run for each new sound.
        mc->addChild(seekBar_);
        seekBar_->init(*this);
        seekBar_->onEndedWhileHeld = [] { soundComplete(); };
    }
    // From here over() and out() leave this box alone. The pointer is weak, so a destroyed box
    // simply stops being current.
    current_ = self();
    fading_ = false;
    fade(bgPart("over"), 0, kHoverSeconds);
    if (auto active = bgPart("active")) {
        active->setVisible(true);
        fade(active, 1, kHoverSeconds);
    }
}

// The icon's frame is the only record of pausing, and state() reads the same label. The frame must
// therefore change together with the player.
void Audio::pauseClicked() {
    auto icon = pauseIcon();
    if (!icon) return;
    if (icon->currentLabel() == "pause") {
        player()->stop();
        icon->gotoAndStop("play");
    } else {
        player()->resume();
        icon->gotoAndStop("pause");
    }
}

void Audio::stopClicked() {
    // The knob stops following the sound before the sound itself stops.
    player()->stopSync();
    player()->stop();
    if (auto playing = current()) {
        takeOutSeekBar();
        fading_ = true;
        std::weak_ptr<Audio> weak = playing;
        auto icons = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(playing->part("icons"));
        bool first = true;
        if (icons)
            for (const char* name : {"stopBtn", "pauseBtn"}) {
                auto b = icons->getChildByName(name);
                if (!b) continue;
                rt::TweenVars vars{.values = {{"alpha", 0}}};
                // Only the first button found carries the completion, so the cleanup runs once
                // although two fades run side by side.
                if (first)
                    vars.onComplete = [weak] {
                        auto box = weak.lock();
                        // Another box may have become current during the fade, and its state must
                        // not be cleared by this one. Below, the buttons are hidden first so that
                        // showBubble() is not turned away.
                        if (!box || current() != box) return;
                        box->hideControls();
                        box->showBubble();
                        current_.reset();
                        fading_ = false;
                    };
                first = false;
                rt::Tween::to(b, kFadeOutSeconds, std::move(vars));
            }
    }
    dim();
}

// Reached from the player's completion event and from the seek bar when a held knob is released at
// the end of the sound.
void Audio::soundComplete() {
    if (auto playing = current()) playing->stopClicked();
}

// Does without fades because the pages are being left. A missing player means nothing has played
// yet. Killing the button and highlight tweens keeps a running fade from finishing later, and the
// bubble is not brought back.
void Audio::stopCurrentAudio() {
    if (!player_) return;
    player_->stopSync();
    player_->stop();
    auto playing = current();
    if (!playing) return;
    playing->takeOutSeekBar();
    playing->hideControls();
    for (const char* highlight : {"over", "active"})
        if (auto h = playing->bgPart(highlight)) {
            rt::Tween::killTweensOf(h.get());
            h->setAlpha(0);
        }
    current_.reset();
    fading_ = false;
}

// The sound is stopped first because that step needs both the player and the bar. The bar holds
// its own reference to the player, so both pointers have to be dropped before the player can go.
void Audio::releaseShared() {
    stopCurrentAudio();
    seekBar_.reset();
    player_.reset();
}

void Audio::updateSize() {
    if (bubbleBtn && bubbleBtn->visible()) showAtOwnSize(*bubbleBtn, External::mg->root().get());
}

}  // namespace engine
