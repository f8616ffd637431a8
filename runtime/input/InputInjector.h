#pragma once

#include <cstdint>
#include <memory>

#include "runtime/input/InputRouter.h"
#include "runtime/input/Keyboard.h"
#include "runtime/geometry/Point.h"

namespace rt {

class Stage;

// Test input: drives the stage's InputRouter exactly as the host does, so injected input takes
// the same hit tests and routing as real input.
class InputInjector {
public:
    explicit InputInjector(const std::shared_ptr<Stage>& stage);

    void press(double x, double y) { router_->pointerDown(x, y); }
    void move(double x, double y) { router_->pointerMove(x, y); }
    void release(double x, double y) { router_->pointerUp(x, y); }
    void click(double x, double y);
    // Press at `from`, `steps` moves that end at `to` with the scheduler advanced by msPerStep
    // before each, release at `to`.
    void drag(Point from, Point to, int steps = 10, double msPerStep = 1000.0 / 30);
    void wheel(double x, double y, double delta) { router_->wheel(x, y, delta); }

    void touchBegin(int64_t id, double x, double y) { router_->touchBegin(id, x, y); }
    void touchMove(int64_t id, double x, double y) { router_->touchMove(id, x, y); }
    void touchEnd(int64_t id, double x, double y) { router_->touchEnd(id, x, y); }

    // Key down then up; true when the key down's default was prevented.
    bool key(uint32_t keyCode, uint32_t charCode = 0, KeyModifiers modifiers = {});
    bool back() { return key(Keyboard::BACK); }

    InputRouter& router() { return *router_; }

private:
    std::shared_ptr<InputRouter> router_;
};

}  // namespace rt
