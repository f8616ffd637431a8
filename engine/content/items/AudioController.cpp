/*
 * Ties a draggable knob to the position of the shared sound. While nobody holds it, the player's
 * sync moves the knob along the track; a press cuts that link, and mouse moves on the stage then
 * set the position until the release restores it. A click on the track runs press, move and
 * release in one go. Page-turning by mouse and the player's go-to-next are switched off for as
 * long as the knob is held.
 */
#include "engine/content/items/AudioController.h"

#include <cmath>
#include <stdexcept>

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/items/base/Asset.h"
#include "engine/control/Controller.h"
#include "library/Zentrik/Utils/Audio.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

AudioController::AudioController(std::shared_ptr<zentrik::Audio> audio) : audio_(std::move(audio)) {
    clip_ = std::dynamic_pointer_cast<rt::Sprite>(External::mg->newInstance("AudioController"));
    if (!clip_) throw std::runtime_error("no library class AudioController");
    track = clip_->getChildByName("track");
    trackHead = std::dynamic_pointer_cast<rt::MovieClip>(clip_->getChildByName("trackHead"));
    if (!track || !trackHead) throw std::runtime_error("AudioController lacks track or trackHead");
    // Keeps the distance between the knob's origin and the mouse so the knob does not jump when
    // grabbed. With the knob at 40 and the mouse at 43 the offset is -3, and moving the mouse to
    // 60 puts the knob at 57.
    trackHead->addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) {
        press(trackHead->y() - clip_->mouseY());
    });
    trackHead->addEventListener(rt::MouseEvent::MOUSE_OVER, [this](rt::Event&) {
        // Hover changes only switch between "out" and "over", so the "press" frame survives the
        // mouse leaving the knob during a drag.
        if (trackHead->currentLabel() == "out") trackHead->gotoAndStop("over");
    });
    trackHead->addEventListener(rt::MouseEvent::MOUSE_OUT, [this](rt::Event&) {
        if (trackHead->currentLabel() == "over") trackHead->gotoAndStop("out");
    });
    track->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) {
        press(0);
        move();
        release();
    });
}

std::shared_ptr<AudioController> AudioController::make(std::shared_ptr<zentrik::Audio> audio) {
    auto bar = std::make_shared<AudioController>(std::move(audio));
    // Done after make_shared because no shared_ptr owns the bar yet while its constructor runs.
    bar->addChild(bar->clip_);
    return bar;
}

// The stage listeners capture a bare `this`, so they must not outlive a bar destroyed in the
// middle of a drag.
AudioController::~AudioController() {
    if (auto stage = this->stage()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
    }
}

// For a box 300 wide, track and knob sit at x 305. The height is set before follow(), which reads
// it for the knob's range. A box without "bg" gives a track of height 0.
void AudioController::init(const Asset& asset) {
    auto bg = asset.part("bg");
    const double width = bg ? bg->width() : 0, height = bg ? bg->height() : 0;
    track->setX(width + 5);
    trackHead->setX(width + 5);
    track->setHeight(height);
    trackHead->setY(0);
    track->setVisible(true);
    trackHead->setVisible(true);
    follow();
}

void AudioController::follow() { audio_->sync(trackHead, "y", track->y(), track->y() + track->height()); }

// A track from 0 to 200 gives 0.25 for a knob at 50. The test for height avoids dividing by zero.
double AudioController::ratioAt(double y) const {
    return track->height() > 0 ? (y - track->y()) / track->height() : 0;
}

void AudioController::press(double offset) {
    trackHead->gotoAndStop("press");
    offset_ = offset;
    held_ = true;
    // Listening on the stage lets the drag go on when the mouse leaves the knob. Earlier listeners
    // are removed first, so a second press does not double them.
    if (auto stage = this->stage()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
        moveListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_MOVE, [this](rt::Event&) { move(); });
        releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { release(); });
    }
    audio_->stopSync();
    audio_->disableGoToNext();
    if (auto* controller = External::mg->controller.get()) controller->disableTransitionMouse();
}

// Past either end the knob rests on the edge and the sound is not moved; only positions on the
// track seek.
void AudioController::move() {
    const double y = clip_->mouseY() + offset_;
    const double top = track->y(), bottom = track->y() + track->height();
    if (y > bottom) {
        trackHead->setY(bottom);
    } else if (y < top) {
        trackHead->setY(top);
    } else {
        trackHead->setY(y);
        audio_->jumpTo(ratioAt(y));
    }
}

void AudioController::release() {
    // Ignores a release without a press, so each switching back on below answers a switching off
    // in press().
    if (!held_) return;
    held_ = false;
    trackHead->gotoAndStop("out");
    if (auto stage = this->stage()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
    }
    moveListener_ = releaseListener_ = 0;
    follow();
    audio_->enableGoToNext();
    if (auto* controller = External::mg->controller.get()) controller->enableTransitionMouse();
    // Its completion was held back while the knob was held: the sound ends now.
    const double length = audio_->audioLength();
    // Runs last because the callback takes this bar out of its box, after which the stage may no
    // longer be reachable for removing listeners. An unknown length is not finite and never counts
    // as the end.
    if (!audio_->ticking() && std::isfinite(length) && audio_->audioPosition() >= length - 1 && onEndedWhileHeld)
        onEndedWhileHeld();
}

}  // namespace engine
