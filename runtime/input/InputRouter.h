#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/input/Keyboard.h"
#include "runtime/geometry/Point.h"

namespace rt {

class DisplayObject;
class PointerEvent;
class Stage;

// Turns the host's raw input into display-list events on one stage.
//
// The mouse acts as one finger: mouse input makes mouse events, and touch events of touch point 0
// (primary) while the button is down. Real fingers make touch events; the first finger down while
// nothing else is (the primary one) makes the mouse events too. The touch event of a step goes
// out before its mouse event.
//
// Each pointer step hit-tests the stage (the stage itself when nothing else takes the point),
// then, when the object under the pointer changed, sends over/out: "mouseOut" to the old target
// (relatedObject = the new one), "rollOut" to each object of the old target's parent chain that
// is not in the new chain (innermost first), "rollOver" to each object of the new chain that was
// not in the old (outermost first) and "mouseOver" to the new target; then the step's own event.
// A touch point's over chain starts at its touchBegin and ends after its touchEnd.
//
// click: press and release on the same target. doubleClick replaces the second click when both
// clicks hit the same target within kDoubleClickMs on the scheduler's clock and the target's
// doubleClickEnabled() is on. releaseOutside goes to the pressed target after a release elsewhere.
// Routed events reach only objects that are on this stage when they are sent: one removed
// meanwhile drops out of the over chain and hears nothing more of the sequence.
//
// Keys go to the stage's focus when it is on this stage, else to the stage, and bubble. Pointer
// input leaves the focus as it is. Pointer events carry the modifiers of the latest key event.
class InputRouter {
public:
    static constexpr double kDoubleClickMs = 500;
    static constexpr int64_t kMouseTouchPointID = 0;

    // The stage's router, made on first use. Routers of stages that are gone are dropped at a later call.
    static std::shared_ptr<InputRouter> of(const std::shared_ptr<Stage>& stage);

    explicit InputRouter(std::weak_ptr<Stage> stage);
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The mouse, in stage coordinates.
    void pointerDown(double x, double y);
    void pointerMove(double x, double y);
    void pointerUp(double x, double y);
    void wheel(double x, double y, double delta);

    // Fingers; ids are the host's (the mouse is kMouseTouchPointID, so fingers take other ids).
    void touchBegin(int64_t id, double x, double y);
    void touchMove(int64_t id, double x, double y);
    void touchEnd(int64_t id, double x, double y);

    // True when a listener prevented the default: the host then skips the key's own action
    // (for the Back key: leaving the application).
    bool keyDown(uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers = {});
    bool keyUp(uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers = {});

private:
    using Chain = std::vector<std::weak_ptr<DisplayObject>>;

    // The mouse or one touch point.
    struct Pointer {
        bool isTouch;
        int64_t id = 0;
        bool primary = true;
        bool down = false;
        std::weak_ptr<DisplayObject> pressed{};
        Chain over{};  // the target under the pointer, then its ancestors up to the stage
    };
    enum class Step { Down, Move, Up, Tap, Over, Out, RollOver, RollOut };

    std::shared_ptr<DisplayObject> targetAt(const Point& p) const;
    bool onStage(const std::shared_ptr<DisplayObject>& o) const;
    static const char* typeOf(const Pointer& ptr, Step step);
    std::unique_ptr<PointerEvent> makeEvent(const Pointer& ptr, const char* type) const;
    // Fills in the positions, relatedObject and modifiers, then dispatches when `to` is on this stage.
    void send(PointerEvent& event, const std::shared_ptr<DisplayObject>& to, const Point& p,
              const std::shared_ptr<DisplayObject>& related = nullptr) const;
    void sendType(const Pointer& ptr, const char* type, const std::shared_ptr<DisplayObject>& to, const Point& p,
                  const std::shared_ptr<DisplayObject>& related = nullptr) const;
    void sendStep(const Pointer& ptr, Step step, const std::shared_ptr<DisplayObject>& to, const Point& p,
                  const std::shared_ptr<DisplayObject>& related = nullptr) const;

    // Hit-tests, updates the pointer position and the over chain; returns the target.
    std::shared_ptr<DisplayObject> arrive(Pointer& ptr, const Point& p);
    void updateOver(Pointer& ptr, const std::shared_ptr<DisplayObject>& target, const Point& p);
    void press(Pointer& ptr, const Point& p);
    void move(Pointer& ptr, const Point& p);
    void release(Pointer& ptr, const Point& p);
    void clickOrDoubleClick(const std::shared_ptr<DisplayObject>& target, const Point& p);
    std::shared_ptr<Pointer> findTouch(int64_t id) const;
    void beginTouch(int64_t id, bool primary, const Point& p);
    void endTouch(const std::shared_ptr<Pointer>& touch, const Point& p);
    bool key(const char* type, uint32_t keyCode, uint32_t charCode, KeyModifiers modifiers);

    std::weak_ptr<Stage> stage_;
    Pointer mouse_{false};
    std::vector<std::shared_ptr<Pointer>> touches_;  // touch points that are down
    KeyModifiers modifiers_;
    std::weak_ptr<DisplayObject> lastClickTarget_;
    double lastClickTime_ = 0;
};

}  // namespace rt
