// Where the page curl puts the book: fitted, centred on the spine or on a cover page alone.
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Sprite.h"

namespace engine {

namespace {

constexpr double kSpineAlpha = 0.7, kMobileSpineAlpha = 0.5;
constexpr double kSpineFadeSeconds = 0.8;

const rt::Easing kCubicInOut(rt::Easing::Family::Cubic, rt::Easing::Mode::InOut);

}  // namespace

void PageFlip::updateSize() { adjustSize(); }

// The scale goes in first because handleCoverPageTween() reads the container's scaleX to work out
// x. The negated comparisons also turn away a frame size that is NaN, leaving the placement as it
// was.
void PageFlip::adjustSize() {
    if (ended_ || !container_) return;
    Manager& mg = Manager::getInstance();
    const double w = mg.param("w").toNumber(), h = mg.param("h").toNumber();
    if (!(w > 0) || !(h > 0)) return;
    const double s = Spreads::fitScale(w, h, W(), H(), setup_.bestfit);
    container_->setScaleX(s);
    container_->setScaleY(s);
    container_->setY(Spreads::containerY(h, H(), s));
    container_->setX(rt::roundHalfUp(container_->x()));
    // Forced, so an open spread is centred again after a resize just as a cover is; untweened, so
    // a slide still running towards an x for the old scale is killed and the book is placed at
    // once.
    handleCoverPageTween(Page::currentPage().value_or(0), {.force = true, .noTween = true});
}

void PageFlip::handleCoverPageTween(CornerLocation destination, const CoverTween& options) {
    handleCoverPageTween(spreads_.neighbour(Page::currentPage().value_or(0), destination), options);
}

// Slides the book between the centre and the place of a cover page standing alone. The source
// defaults to the current page, and sourceSide wins over source when both are given. Both ends are
// capped first, so a turn past the end of the book counts as one to its last page.
void PageFlip::handleCoverPageTween(int destination, const CoverTween& options) {
    if (ended_ || !container_) return;
    const int current = Page::currentPage().value_or(0);
    destination = spreads_.cap(destination);
    int source = current;
    if (options.source) source = *options.source;
    if (options.sourceSide) source = spreads_.neighbour(current, *options.sourceSide);
    source = spreads_.cap(source);
    const bool currentCover = spreads_.singleView(source);
    const bool futureCover = spreads_.singleView(destination);
    // Two open spreads both sit centred, so a turn between them has no sideways move to make.
    if (!currentCover && !futureCover && !options.force) return;

    const double w = Manager::getInstance().param("w").toNumber();
    const Spreads::Place place = spreads_.placeOf(destination);
    const double x = Spreads::containerX(place, w, W(), container_->scaleX());
    if (options.noTween) {
        if (coverTween_) coverTween_->kill();
        container_->setX(x);
        return;
    }
    if (place != Spreads::Place::Center)
        slideContainerTo(x, options.coverPageDuration.value_or(options.duration) * factor());
    else if (currentCover)
        slideContainerTo(x, options.duration * factor());
}

void PageFlip::slideContainerTo(double x, double seconds) {
    // Two tweens writing the same x would pull against each other.
    if (coverTween_) coverTween_->kill();
    // Whole units on the way: pages kept as filtered surfaces are reused rather than drawn anew.
    std::weak_ptr<rt::Sprite> weak = container_;
    coverTween_ = rt::Tween::to(container_, seconds,
                                {.values = {{"x", x}}, .ease = kCubicInOut, .onUpdate = [weak] {
                                     if (auto c = weak.lock()) c->setX(rt::roundHalfUp(c->x()));
                                 }});
}

void PageFlip::showSpineShadow(int pageNo) {
    if (spreads_.singleView(pageNo)) return;
    pageContainer_->addChild(spineShadow_);
    // Stopped before alpha is set, or a fade still running would overwrite the fixed mobile value
    // or the restart from 0.
    if (spineTween_) spineTween_->kill();
    if (mobile()) {
        spineShadow_->setAlpha(kMobileSpineAlpha);
        return;
    }
    spineShadow_->setAlpha(0);
    spineTween_ = rt::Tween::to(spineShadow_, kSpineFadeSeconds,
                                {.values = {{"alpha", kSpineAlpha}},
                                 .ease = rt::Easing(rt::Easing::Family::Linear, rt::Easing::Mode::In)});
}

}  // namespace engine
