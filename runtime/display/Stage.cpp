#include "runtime/display/Stage.h"

#include "runtime/events/Event.h"
#include "runtime/time/Scheduler.h"

namespace rt {

std::shared_ptr<Stage> Stage::create(int width, int height) {
    std::shared_ptr<Stage> s(new Stage());
    s->width_ = width;
    s->height_ = height;
    return s;
}

void Stage::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    bool wasPortrait = height_ >= width_;
    width_ = width;
    height_ = height;
    contentChanged();
    dispatchEvent(Event(Event::RESIZE));
    if (wasPortrait != (height_ >= width_)) dispatchEvent(Event(ORIENTATION_CHANGE));
}

void Stage::setOrientation(StageOrientation o) {
    if (o == orientation_) return;
    orientation_ = o;
    dispatchEvent(Event(ORIENTATION_CHANGE));
}

double Stage::frameRate() const { return Scheduler::instance().frameRate(); }
void Stage::setFrameRate(double fps) { Scheduler::instance().setFrameRate(fps); }

void Stage::setQuality(StageQuality q) {
    if (q == quality_) return;
    quality_ = q;
    contentChanged();
}

void Stage::setFocus(const std::shared_ptr<DisplayObject>& o) {
    if (o && o->stage().get() != this) return;  // only what is on this stage can take its keys
    std::shared_ptr<DisplayObject> old = focus_.lock();
    if (old == o) return;
    focus_ = o;
    if (old) old->dispatchEvent(Event(Event::FOCUS_OUT, true));
    if (o && focus_.lock() == o) o->dispatchEvent(Event(Event::FOCUS_IN, true));  // unless a handler moved it on
}

// The stage takes every point inside it, so presses on empty space reach its listeners.
Rectangle Stage::contentBounds() const { return {0, 0, static_cast<double>(width_), static_cast<double>(height_)}; }
bool Stage::hitTestContent(const Point& local) const { return contentBounds().contains(local); }

}  // namespace rt
