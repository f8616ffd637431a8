/*
 * Turns a press on the content into a drag along one axis. activate() listens for presses on the
 * content; a press adds move and release listeners to the stage, so the drag goes on when the
 * pointer leaves the content. The content's own position is the state that counts: moves write it
 * through constrained(), a snapshot merely copies it, and snapBack() reads it at the release.
 * Whatever beginDrag() takes from the content, endDrag() and the setMask() calls after it must
 * give back, on a release as well as in release().
 */
#include "library/Zentrik/UI/MobileScrollbar.h"

#include <cmath>

#include "library/Func.h"
#include "runtime/display/Bitmap.h"
#include "runtime/animation/Easing.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/animation/Tween.h"

namespace zentrik {

std::shared_ptr<MobileScrollbar> MobileScrollbar::create() { return MovieClip::create<MobileScrollbar>(Key{}); }

// A drag under way gives the content back, shown and masked.
MobileScrollbar::~MobileScrollbar() { release(); }

// ---------------------------------------------------------------- set-up

void MobileScrollbar::setDirection(std::string_view direction) {
    // A glide started by snapBack() aims at the old axis and would go on moving the content there
    // after the switch.
    if (auto content = content_.lock()) rt::Tween::killTweensOf(content.get());
    horizontal_ = direction == "horizontal";
}

void MobileScrollbar::activate(std::shared_ptr<rt::DisplayObject> content, std::shared_ptr<rt::DisplayObject> mask,
                               const Options& options) {
    // Must come before the new content and mask are stored, because it restores the earlier
    // content through content_ and mask_.
    release();
    content_ = content;
    mask_ = std::move(mask);
    content->setY(mask_->y());
    content->setMask(mask_);
    applyOptions(options);
    pressListener_.add(content, rt::MouseEvent::MOUSE_DOWN, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->onPress();
    });
}

void MobileScrollbar::applyOptions(const Options& o) {
    auto take = [](double& setting, const std::optional<double>& option) {
        if (option) setting = *option;
    };
    take(settings_.step, o.step);
    take(settings_.largeStep, o.largeStep);
    take(settings_.topExtend, o.topExtend);
    take(settings_.bottomExtend, o.bottomExtend);
    // Taken after topExtend and bottomExtend, so that extend wins when both are given.
    take(settings_.topExtend, o.extend);
    take(settings_.bottomExtend, o.extend);
    take(settings_.bottomPadding, o.bottomPadding);
}

void MobileScrollbar::reset() {
    release();
    content_.reset();
    mask_.reset();
}

void MobileScrollbar::release() {
    pressListener_.clear();
    dragListeners_.clear();
    auto content = content_.lock();
    if (!content) return;
    // moving_ stays true after a finished drag, so this branch can also run with nothing to undo;
    // endDrag() then finds neither snapshot nor taken input and changes nothing.
    if (moving_) {
        endDrag(*content);
        content->setMask(mask_);
    }
    moving_ = false;
    rt::Tween::killTweensOf(content.get());
}

// ---------------------------------------------------------------- geometry

double MobileScrollbar::origin() const { return mask_ ? along(*mask_) : 0; }

double MobileScrollbar::maskLength() const {
    if (!mask_) return 0;
    return horizontal_ ? mask_->width() : mask_->height();
}

double MobileScrollbar::contentLength() const {
    auto content = content_.lock();
    if (!content) return 0;
    return horizontal_ ? content->width() : content->height();
}

// With the mask at 100, 200 long, a content of 500 and no padding, this is 100 + 200 - 500 = -200.
// A content shorter than the mask gives a value above origin(), which is why the callers compare
// the two lengths as well.
double MobileScrollbar::getMin() const {
    return origin() + maskLength() - contentLength() - settings_.bottomPadding;
}

// Measured in the parent's coordinates, the same ones that the content's x and y use, so the two
// can be subtracted directly.
rt::Point MobileScrollbar::pointer() const {
    auto content = content_.lock();
    auto parent = content ? content->parent() : nullptr;
    return parent ? rt::Point{parent->mouseX(), parent->mouseY()} : rt::Point{};
}

// With origin 100 and minimum -200, a position of 130 becomes 100 + 30 / 3 = 110 and -260 becomes
// -200 - 60 / 3 = -220. A content of 50 in a mask of 200 has its minimum at 250, so 70 falls below
// it, but is pulled towards the origin instead: 100 - 30 / 3 = 90.
double MobileScrollbar::constrained(double position) const {
    const double o = origin();
    if (position > o) return o + (position - o) / kRubberBand;
    const double m = getMin();
    if (position >= m) return position;
    return contentLength() > maskLength() ? m + (position - m) / kRubberBand : o + (position - o) / kRubberBand;
}

// ---------------------------------------------------------------- the drag

void MobileScrollbar::onPress() {
    auto content = content_.lock();
    auto stage = content ? content->stage() : nullptr;
    if (!stage) return;
    if (moving_) endDrag(*content);  // a second finger's press while a drag still shows its snapshot
    pressAt_ = pointer();
    // Keeps the grabbed point under the pointer: pressed at y 150 with the content at 100, the
    // offset is 50, and a pointer at 130 puts the content at 80.
    offset_ = {pressAt_.x - content->x(), pressAt_.y - content->y()};
    moving_ = false;
    dragListeners_.clear();
    dragListeners_.add(stage, rt::MouseEvent::MOUSE_MOVE, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->onMove();
    });
    dragListeners_.add(stage, rt::MouseEvent::MOUSE_UP, [weak = weakSelf()](rt::Event&) {
        if (auto self = weak.lock()) self->onRelease();
    });
}

void MobileScrollbar::onMove() {
    auto content = content_.lock();
    auto parent = content ? content->parent() : nullptr;
    if (!parent) return;
    const rt::Point p = pointer();
    if (!moving_) {
        // Travel on either axis counts, so a sideways move of 10 also starts a vertical drag.
        // Below that the content stays put and the press can still end as a plain click.
        if (std::abs(p.x - pressAt_.x) < kDragThreshold && std::abs(p.y - pressAt_.y) < kDragThreshold) return;
        beginDrag(*content, *parent);
    }
    setAlong(*content, constrained(along(p) - along(offset_)));
    // The snapshot is a sibling of the content, so it takes the same coordinates, already
    // constrained.
    if (snapshot_) {
        snapshot_->setX(content->x());
        snapshot_->setY(content->y());
    }
}

void MobileScrollbar::beginDrag(rt::DisplayObject& content, rt::DisplayObjectContainer& parent) {
    moving_ = true;
    // The mask comes off before the picture is taken and passes to the snapshot, which moves
    // beneath it in the content's place.
    content.setMask(nullptr);
    try {
        snapshot_ = lib::Func::getBitmap(content);
    } catch (const lib::SnapshotError&) {
        // Too small or too large for a bitmap: the content moves itself, masked as before.
        content.setMask(mask_);
        auto* container = dynamic_cast<rt::DisplayObjectContainer*>(&content);
        // The second value is false for a content that is no container, and endDrag() does not
        // write it back in that case.
        takenInput_ = {content.mouseEnabled(), container && container->mouseChildren()};
        content.setMouseEnabled(false);
        if (container) container->setMouseChildren(false);
        return;
    }
    snapshot_->setMask(mask_);
    parent.addChild(snapshot_);
    content.setVisible(false);
}

// Undoes either form of drag, snapshot or taken input, and leaves the mask to the caller. Each
// part is cleared once undone, so a repeated call does nothing.
void MobileScrollbar::endDrag(rt::DisplayObject& content) {
    if (snapshot_) {
        lib::Func::disposeIfExists(snapshot_);
        lib::Func::removeMoviefExists(snapshot_);
        snapshot_.reset();
        content.setVisible(true);
    }
    if (takenInput_) {
        content.setMouseEnabled(takenInput_->first);
        if (auto* container = dynamic_cast<rt::DisplayObjectContainer*>(&content))
            container->setMouseChildren(takenInput_->second);
        takenInput_.reset();
    }
}

void MobileScrollbar::onRelease() {
    dragListeners_.clear();
    auto content = content_.lock();
    if (!content) return;
    // Comes before the glide, because the tween moves the content itself, which is hidden as long
    // as the snapshot stands in for it.
    if (moving_) endDrag(*content);
    snapBack(content);
    content->setMask(mask_);
}

// Uses the same ends as constrained(), without the rubber band: with origin 100 and minimum -200,
// a content left at -220 glides to -200 and one at 110 to 100. A content no longer than the mask
// goes to the origin. Within the range no tween is started.
void MobileScrollbar::snapBack(const std::shared_ptr<rt::DisplayObject>& content) const {
    const double position = along(*content), o = origin(), m = getMin();
    std::optional<double> target;
    if (position > o)
        target = o;
    else if (position < m)
        target = contentLength() > maskLength() ? m : o;
    if (!target) return;
    rt::Tween::to(content, kSnapBackSeconds,
                  {.values = {{horizontal_ ? "x" : "y", *target}},
                   .ease = rt::Easing(rt::Easing::Family::Cubic, rt::Easing::Mode::Out)});
}

}  // namespace zentrik
