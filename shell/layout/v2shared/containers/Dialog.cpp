/*
 * Shows one content clip in a box centred over a stage-wide veil and takes it away again.
 * setContent measures the content and sizes the box; showDialog then puts up the veil and animates
 * a picture of the box, while the dialog itself stays off the stage. When the tween ends,
 * endEntrance replaces the picture with the real dialog. hideDialog undoes whichever of these
 * stages was reached, and the state field tells it and showDialog where things stand. Input is
 * switched off in showDialog and on in hideDialog, so the two must stay paired.
 */
#include "shell/layout/v2shared/containers/Dialog.h"

#include <algorithm>
#include <cmath>

#include "library/Func.h"
#include "library/Zentrik/UI/MobileScrollbar.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"
#include "runtime/input/MouseEvent.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kVeilAlpha = 0.3;
constexpr double kEntranceSeconds = 0.3;
constexpr double kEntranceScale = 0.1;

// (outer - inner) cut to a whole number and halved downwards, as the box is centred.
double centred(double outer, double inner) { return static_cast<double>(static_cast<long long>(outer - inner) >> 1); }

}  // namespace

std::shared_ptr<Dialog> Dialog::create() {
    auto dialog = std::make_shared<Dialog>(Made{});
    dialog->attach();
    return dialog;
}

Dialog::Dialog(Made) : mg(Manager::getInstance()) {
    container_ = std::make_shared<rt::Sprite>();
    bg = designInstance("Dialog");
    container_->addChild(bg);
}

void Dialog::attach() { addChild(container_); }

Dialog::~Dialog() {
    if (entrance_) entrance_->kill();
}

// While the entrance runs the dialog is not on the stage itself, so the stage remembered by
// showDialog is asked next, and the root's last.
std::shared_ptr<rt::Stage> Dialog::targetStage() const {
    if (auto on = DisplayObject::stage()) return on;
    if (auto held = stage_.lock()) return held;
    auto root = mg.root.lock();
    return root ? root->stage() : nullptr;
}

void Dialog::setContent(std::shared_ptr<rt::DisplayObject> content, const Options& options) {
    if (mc) container_->removeChild(mc);
    mc = std::make_shared<rt::Sprite>();
    options_ = options;
    content_ = content;
    content->setX(options.sidePadding);
    content->setY(options.topPadding);
    // Makes the mask on first need, at the content's place and full size, so that one limit can
    // then cut one side. Content of 300 by 900 with maxHeight 400 gets a mask of 300 by 400.
    auto clip = [&] {
        if (!contentMask) {
            contentMask = lib::Func::newSquare();
            contentMask->setX(content->x());
            contentMask->setY(content->y());
            contentMask->setWidth(content->width());
            contentMask->setHeight(content->height());
        }
        return contentMask;
    };
    if (options.maxHeight && content->height() > options.maxHeight) clip()->setHeight(options.maxHeight);
    if (options.maxWidth && content->width() > options.maxWidth) clip()->setWidth(options.maxWidth);
    if (options.noMask && contentMask) {
        if (auto parent = contentMask->parent()) parent->removeChild(contentMask);
        contentMask.reset();
    }
    if (contentMask) {
        // A mask side of 0 is filled from the content, so it does not hide everything.
        if (contentMask->width() == 0) contentMask->setWidth(content->width());
        if (contentMask->height() == 0) contentMask->setHeight(content->height());
        mc->addChild(contentMask);
        if (options.noScroll) {
            content->setMask(contentMask);
        } else {
            scroller_ = zentrik::MobileScrollbar::create();
            // The content joins the holder first: the scroller works on siblings.
            mc->addChild(content);
            scroller_->activate(content, contentMask);
        }
    }
    // The box fits the visible part: a mask 300 wide with a side padding of 10 gives 320, whatever
    // the content's full width.
    bg->setWidth((contentMask ? contentMask->width() : content->width()) + 2 * options.sidePadding);
    bg->setHeight((contentMask ? contentMask->height() : content->height()) + options.topPadding + options.bottomPadding);
    mc->addChild(content);
    container_->addChild(mc);
}

double Dialog::getContentWidth() const {
    if (contentMask) return contentMask->width();
    return content_ ? content_->width() : 0;
}

double Dialog::getContentHeight() const {
    if (contentMask) return contentMask->height();
    return content_ ? content_->height() : 0;
}

void Dialog::setMarginTop(double y) { container_->setY(y); }

bool Dialog::shown() const { return DisplayObject::stage() != nullptr; }

void Dialog::showDialog() {
    auto on = targetStage();
    // A closed dialog may be shown again. Without a stage nothing happens and the state stays as
    // it was.
    if (!on || state_ == State::Entering || state_ == State::Open) return;
    stage_ = on;
    mg.rootFunc("disableStageMouseInteraction");
    // The veil goes on the stage before the snapshot and the dialog, so both lie above it.
    putVeil(*on);
    startEntrance(*on);
}

void Dialog::putVeil(rt::Stage& stage) {
    auto veil = lib::Func::newSquare();
    veil->setAlpha(options_.noDarkBG ? 0 : kVeilAlpha);
    veil->setWidth(stage.stageWidth());
    veil->setHeight(stage.stageHeight());
    stage.addChild(veil);
    if (options_.closeOnBGClick) {
        // The dialog owns the veil, so a strong pointer in the veil's listener would keep both
        // alive for ever.
        std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(sharedObject());
        veil->addEventListener(rt::MouseEvent::CLICK, [weak](rt::Event& e) {
            if (auto self = weak.lock()) self->hideDialog();
            // The click that closes the dialog never reaches the reader's taps.
            e.stopPropagation();
        });
    }
    stageMask_ = veil;
}

void Dialog::removeVeil() {
    if (!stageMask_) return;
    stageMask_->removeAllEventListeners(rt::MouseEvent::CLICK);
    if (auto parent = stageMask_->parent()) parent->removeChild(stageMask_);
    stageMask_.reset();
}

void Dialog::startEntrance(rt::Stage& stage) {
    state_ = State::Entering;
    const double margin = container_->y();
    // The margin is taken out while drawing: with a margin of -40 the top 40 rows of the box would
    // fall outside the bitmap. It is restored below and added to the snapshot's position instead.
    container_->setY(0);
    // A box narrower than one pixel would be cut to 0, which is no usable bitmap size.
    const int w = std::max(1, static_cast<int>(bg->width()));
    const int h = std::max(1, static_cast<int>(bg->height()));
    auto data = std::make_shared<rt::BitmapData>(w, h, true, 0x00FFFFFF);
    data->draw(*this);
    container_->setY(margin);
    snapshot_ = std::make_shared<rt::Bitmap>(data);
    snapshot_->setSmoothing(false);
    // Puts the middle of the picture on its holder's origin, so scaling grows it from the centre.
    // A box of 320 by 200 sits at -160, -100.
    snapshot_->setX(-bg->width() / 2);
    snapshot_->setY(-bg->height() / 2);
    tweenContainer_ = std::make_shared<rt::Sprite>();
    tweenContainer_->addChild(snapshot_);
    tweenContainer_->setX(stage.stageWidth() / 2.0);
    tweenContainer_->setY(stage.stageHeight() / 2.0 + margin);
    tweenContainer_->setScaleX(kEntranceScale);
    tweenContainer_->setScaleY(kEntranceScale);
    tweenContainer_->setAlpha(0);
    stage.addChild(tweenContainer_);
    std::weak_ptr<Dialog> weak = std::static_pointer_cast<Dialog>(sharedObject());
    entrance_ = rt::Tween::to(tweenContainer_, kEntranceSeconds,
                              {.values = {{"scaleX", 1}, {"scaleY", 1}, {"alpha", 1}},
                               .ease = rt::Easing(rt::Easing::Family::Cubic, rt::Easing::Mode::Out),
                               .onComplete = [weak] {
                                   if (auto self = weak.lock()) self->endEntrance();
                               }});
}

// Callable at any time: each part is checked or simply reset, so a second call does nothing.
void Dialog::dropSnapshot() {
    if (entrance_) entrance_->kill();
    entrance_.reset();
    if (tweenContainer_) {
        if (auto parent = tweenContainer_->parent()) parent->removeChild(tweenContainer_);
    }
    lib::Func::disposeIfExists(snapshot_);
    snapshot_.reset();
    tweenContainer_.reset();
}

void Dialog::endEntrance() {
    // Released first, so dropSnapshot does not kill the tween whose completion handler is running
    // now.
    entrance_.reset();
    dropSnapshot();
    auto on = targetStage();
    if (!on) return;
    state_ = State::Open;
    on->addChild(sharedObject());
    // On a stage 1024 wide a box of 401 leaves 623, halved to 311; whole positions keep the box on
    // the pixel grid.
    setX(centred(on->stageWidth(), bg->width()));
    setY(centred(on->stageHeight(), bg->height()));
    // Being virtual, this lets a subclass place its own parts, and it fits the veil to a stage
    // resized during the entrance.
    updateSize();
    dispatchEvent(rt::Event(DIALOG_SHOWN));
}

void Dialog::hideDialog() {
    // A dialog closed while it grows closes at once rather than showing up when its entrance ends.
    if (state_ == State::Entering) {
        dropSnapshot();
    } else if (!parent()) {
        return;
    }
    // State, input and veil are settled before the event goes out, so a handler of dialog_closed
    // may call showDialog again.
    state_ = State::Closed;
    mg.rootFunc("enableStageMouseInteraction");
    if (auto parent = this->parent()) parent->removeChild(sharedObject());
    removeVeil();
    dispatchEvent(rt::Event(DIALOG_CLOSED));
}

void Dialog::updateSize() {
    auto on = DisplayObject::stage();
    if (!parent() || !bg || !on) return;
    setX(centred(on->stageWidth(), bg->width()));
    setY(centred(on->stageHeight(), bg->height()));
    if (stageMask_) {
        stageMask_->setWidth(on->stageWidth());
        stageMask_->setHeight(on->stageHeight());
    }
}

// Does not close: the veil, the reader's input and dialog_closed are hideDialog's work, so an open
// dialog needs that call first. Afterwards mc and container_ are null, and setContent or
// setMarginTop must not be called.
void Dialog::kill() {
    dropSnapshot();
    if (mc) {
        lib::Func::removeChildren(mc);
        if (auto parent = mc->parent()) parent->removeChild(mc);
    }
    if (container_) {
        lib::Func::removeChildren(container_);
        if (auto parent = container_->parent()) parent->removeChild(container_);
    }
    mc.reset();
    container_.reset();
}

}  // namespace shell
