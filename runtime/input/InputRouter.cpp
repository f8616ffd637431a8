/*
 * Turns the pointer, touch and key input of one stage into events on its display objects. Presses,
 * moves, releases and wheel turns first go through arrive(), which finds the object under the
 * point and sends the out, roll and over events, and then send their own event. A mouse press also
 * makes a touch point, and a primary touch also drives the mouse, touch events going first in both
 * cases. Listeners may remove objects at any step, so pointers remember objects weakly and send()
 * checks that the receiver is still on the stage just before dispatching.
 */
#include "runtime/input/InputRouter.h"

#include <algorithm>
#include <utility>

#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/input/TouchEvent.h"
#include "runtime/process/ProcessState.h"

namespace rt {

namespace {

using ObjectList = std::vector<std::shared_ptr<DisplayObject>>;

// The target, then its ancestors up to the stage.
ObjectList chainOf(const std::shared_ptr<DisplayObject>& target) {
    ObjectList chain;
    for (auto o = target; o; o = o->parent()) chain.push_back(o);
    return chain;
}

bool holds(const ObjectList& list, const std::shared_ptr<DisplayObject>& o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

// One router a stage, held by the process state.
struct StageRouters {
    std::vector<std::pair<std::weak_ptr<Stage>, std::shared_ptr<InputRouter>>> list;
};

}  // namespace

// Callers with the same stage share one router, and with it the pressed, hover and modifier state.
// The list refers to stages weakly, so it keeps none alive; entries of dead stages are dropped on
// the next call.
std::shared_ptr<InputRouter> InputRouter::of(const std::shared_ptr<Stage>& stage) {
    auto& routers = ProcessState::instance().get<StageRouters>().list;
    std::erase_if(routers, [](const auto& entry) { return entry.first.expired(); });
    for (const auto& [owner, router] : routers)
        if (owner.lock() == stage) return router;
    routers.emplace_back(stage, std::make_shared<InputRouter>(stage));
    return routers.back().second;
}

InputRouter::InputRouter(std::weak_ptr<Stage> stage) : stage_(std::move(stage)) {}

// ---------------------------------------------------------------- host input

void InputRouter::pointerDown(double x, double y) {
    // A second press while the button is held is ignored, also when a primary touch is what holds
    // it.
    if (mouse_.down) return;
    Point p{x, y};
    beginTouch(kMouseTouchPointID, true, p);
    press(mouse_, p);
}

void InputRouter::pointerMove(double x, double y) {
    Point p{x, y};
    // The mouse's touch point lives from press to release, so a move without a press sends mouse
    // events only.
    if (auto touch = findTouch(kMouseTouchPointID)) move(*touch, p);
    move(mouse_, p);
}

void InputRouter::pointerUp(double x, double y) {
    Point p{x, y};
    if (auto touch = findTouch(kMouseTouchPointID)) endTouch(touch, p);
    release(mouse_, p);
}

void InputRouter::wheel(double x, double y, double delta) {
    Point p{x, y};
    auto target = arrive(mouse_, p);
    auto event = makeEvent(mouse_, MouseEvent::MOUSE_WHEEL);
    // The cast holds only while mouse_ is not marked as a touch, as makeEvent() then builds a
    // MouseEvent.
    static_cast<MouseEvent&>(*event).setDelta(delta);
    send(*event, target, p);
}

void InputRouter::touchBegin(int64_t id, double x, double y) {
    if (findTouch(id)) return;
    Point p{x, y};
    // Decided before beginTouch() adds to the list. A second finger is not primary, and it isn't
    // promoted when the first one lifts.
    bool primary = touches_.empty() && !mouse_.down;
    beginTouch(id, primary, p);
    if (primary) press(mouse_, p);
}

void InputRouter::touchMove(int64_t id, double x, double y) {
    auto touch = findTouch(id);
    if (!touch) return;
    Point p{x, y};
    move(*touch, p);
    if (touch->primary) move(mouse_, p);
}

void InputRouter::touchEnd(int64_t id, double x, double y) {
    auto touch = findTouch(id);
    if (!touch) return;
    Point p{x, y};
    endTouch(touch, p);
    // endTouch() has taken the touch off the list, but the local pointer still keeps it alive
    // here.
    if (touch->primary) release(mouse_, p);
}

bool InputRouter::keyDown(uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers) {
    return key(KeyboardEvent::KEY_DOWN, keyCode, charCode, modifiers);
}

bool InputRouter::keyUp(uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers) {
    return key(KeyboardEvent::KEY_UP, keyCode, charCode, modifiers);
}

bool InputRouter::key(const char* type, uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers) {
    // Kept for later pointer events too, which carry the modifiers of the last key event.
    modifiers_ = modifiers;
    auto stage = stage_.lock();
    if (!stage) return false;
    std::shared_ptr<DisplayObject> target = stage->focus();
    // Without a focus, or with one that has left the stage, the stage itself gets the key.
    if (!target || !onStage(target)) target = stage;
    KeyboardEvent event(type, keyCode, charCode, modifiers);
    target->dispatchEvent(event);
    return event.isDefaultPrevented();
}

// ---------------------------------------------------------------- touch points

std::shared_ptr<InputRouter::Pointer> InputRouter::findTouch(int64_t id) const {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const auto& t) { return t->id == id; });
    return it == touches_.end() ? nullptr : *it;
}

void InputRouter::beginTouch(int64_t id, bool primary, const Point& p) {
    auto touch = std::make_shared<Pointer>(Pointer{true, id, primary});
    touches_.push_back(touch);
    press(*touch, p);
}

void InputRouter::endTouch(const std::shared_ptr<Pointer>& touch, const Point& p) {
    // The release needs the hover state, so the touch goes out of everything only afterwards. The
    // mouse has no such step and stays over its target after a release.
    release(*touch, p);
    updateOver(*touch, nullptr, p);  // the point is gone: out of everything
    std::erase(touches_, touch);
}

// ---------------------------------------------------------------- pointer steps

void InputRouter::press(Pointer& ptr, const Point& p) {
    // Arriving comes before `down` is set, so mouse over events caused by the press still report
    // the button as up, while the down event reports it as held.
    auto target = arrive(ptr, p);
    ptr.down = true;
    ptr.pressed = target;
    sendStep(ptr, Step::Down, target, p);
}

void InputRouter::move(Pointer& ptr, const Point& p) { sendStep(ptr, Step::Move, arrive(ptr, p), p); }

void InputRouter::release(Pointer& ptr, const Point& p) {
    auto target = arrive(ptr, p);
    auto pressed = ptr.pressed.lock();
    // The press is cleared before any up or click event goes out, so a listener that starts a new
    // press doesn't have it wiped afterwards.
    ptr.down = false;
    ptr.pressed.reset();
    sendStep(ptr, Step::Up, target, p);
    if (!pressed) return;
    // Pressed on A and released on B: the mouse tells A about the release outside, a touch sends
    // nothing more. Pressed and released on the same object makes a tap or click.
    if (pressed != target) {
        if (!ptr.isTouch) sendType(ptr, MouseEvent::RELEASE_OUTSIDE, pressed, p);
    } else if (ptr.isTouch) {
        sendStep(ptr, Step::Tap, target, p);
    } else {
        clickOrDoubleClick(target, p);
    }
}

void InputRouter::clickOrDoubleClick(const std::shared_ptr<DisplayObject>& target, const Point& p) {
    double now = Scheduler::instance().now();
    // Both clicks must hit the same object, and a gap of exactly kDoubleClickMs still counts. The
    // double click replaces the second click event: three quick clicks give click, double click,
    // click.
    bool isDouble = target->doubleClickEnabled() && lastClickTarget_.lock() == target &&
                    now - lastClickTime_ <= kDoubleClickMs;
    if (isDouble) {
        lastClickTarget_.reset();  // a third click starts a new pair
        sendType(mouse_, MouseEvent::DOUBLE_CLICK, target, p);
        return;
    }
    lastClickTarget_ = target;
    lastClickTime_ = now;
    sendStep(mouse_, Step::Tap, target, p);
}

std::shared_ptr<DisplayObject> InputRouter::arrive(Pointer& ptr, const Point& p) {
    // The stage's pointer position is updated before the hover events go out, so their listeners
    // read the new one.
    if (auto stage = stage_.lock(); stage && ptr.primary) stage->setPointerPosition(p);
    auto target = targetAt(p);
    updateOver(ptr, target, p);
    return target;
}

// Moves the pointer's hover chain, stored innermost first, to the new target. From a button to the
// panel around it, the button gets out and roll out, then the panel gets over; the panel gets no
// roll over, as it was in the old chain already.
void InputRouter::updateOver(Pointer& ptr, const std::shared_ptr<DisplayObject>& target, const Point& p) {
    auto oldTarget = ptr.over.empty() ? nullptr : ptr.over.front().lock();
    if (oldTarget == target) return;
    ObjectList oldChain;
    for (const auto& weak : ptr.over)
        if (auto o = weak.lock(); o && onStage(o)) oldChain.push_back(o);
    ObjectList newChain = chainOf(target);
    // Stored before the events are sent, so input that a listener feeds in is compared with the
    // new chain.
    ptr.over.assign(newChain.begin(), newChain.end());
    auto from = oldTarget && onStage(oldTarget) ? oldTarget : nullptr;

    // `from` is null when the old target is gone or off the stage; send() then drops the event.
    sendStep(ptr, Step::Out, from, p, target);
    for (const auto& o : oldChain)
        if (!holds(newChain, o)) sendStep(ptr, Step::RollOut, o, p, target);
    // Runs backwards so that ancestors roll over before their children; the roll outs above go
    // from the inside out.
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (!holds(oldChain, *it)) sendStep(ptr, Step::RollOver, *it, p, from);
    sendStep(ptr, Step::Over, target, p, from);
}

// ---------------------------------------------------------------- events

std::shared_ptr<DisplayObject> InputRouter::targetAt(const Point& p) const {
    auto stage = stage_.lock();
    if (!stage) return nullptr;
    auto hit = stage->pointerTargetAt(p);
    // A point that hits nothing belongs to the stage, so the target is null only when the stage is
    // gone.
    return hit ? hit : stage;
}

bool InputRouter::onStage(const std::shared_ptr<DisplayObject>& o) const {
    auto stage = stage_.lock();
    return stage && o && o->stage() == stage;
}

// Both tables are indexed by the Step value, so their order must match the enum and a new step
// needs an entry in each.
const char* InputRouter::typeOf(const Pointer& ptr, Step step) {
    static constexpr const char* mouseTypes[] = {
        MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_UP,  MouseEvent::CLICK,
        MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT,  MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT};
    static constexpr const char* touchTypes[] = {
        TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END,       TouchEvent::TOUCH_TAP,
        TouchEvent::TOUCH_OVER,  TouchEvent::TOUCH_OUT,  TouchEvent::TOUCH_ROLL_OVER, TouchEvent::TOUCH_ROLL_OUT};
    return (ptr.isTouch ? touchTypes : mouseTypes)[static_cast<int>(step)];
}

std::unique_ptr<PointerEvent> InputRouter::makeEvent(const Pointer& ptr, const char* type) const {
    if (!ptr.isTouch) {
        auto event = std::make_unique<MouseEvent>(type);
        event->setButtonDown(mouse_.down);
        return event;
    }
    auto event = std::make_unique<TouchEvent>(type);
    event->setTouchPointID(ptr.id);
    event->setPrimaryTouchPoint(ptr.primary);
    return event;
}

void InputRouter::send(PointerEvent& event, const std::shared_ptr<DisplayObject>& to, const Point& p,
                       const std::shared_ptr<DisplayObject>& related) const {
    // Null and removed receivers are dropped here, which lets the callers above pass targets on
    // unchecked.
    if (!onStage(to)) return;
    event.setStagePosition(p);
    // Worked out for each receiver, since the objects of one chain have their own coordinates.
    event.setLocalPosition(to->globalToLocal(p));
    event.setRelatedObject(related);
    event.setModifiers(modifiers_);
    to->dispatchEvent(event);
}

void InputRouter::sendType(const Pointer& ptr, const char* type, const std::shared_ptr<DisplayObject>& to,
                           const Point& p, const std::shared_ptr<DisplayObject>& related) const {
    auto event = makeEvent(ptr, type);
    send(*event, to, p, related);
}

void InputRouter::sendStep(const Pointer& ptr, Step step, const std::shared_ptr<DisplayObject>& to, const Point& p,
                           const std::shared_ptr<DisplayObject>& related) const {
    sendType(ptr, typeOf(ptr, step), to, p, related);
}

}  // namespace rt
