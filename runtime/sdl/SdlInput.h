#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "runtime/input/Keyboard.h"
#include "runtime/geometry/Point.h"

union SDL_Event;

namespace rt {

class InputRouter;

// Turns SDL's input events into InputRouter calls. The left mouse button acts as one finger (the other
// buttons are not routed); SDL's mouse events made up from touches and its touches made up from the
// mouse are dropped, so each real contact is routed once. Fingers arrive in coordinates normalised to
// the window and take touch point IDs from 1 up, as the mouse holds 0. Escape, Backspace and the
// Android Back key are the device's Back key.
class SdlInput {
public:
    enum class Result {
        Ignored,  // not input, or input that is not routed
        Routed,
        Leave,  // the Back key went down and no listener prevented its default
    };

    explicit SdlInput(std::shared_ptr<InputRouter> router);

    // Window and stage sizes, for mapping window coordinates to the stage.
    void setGeometry(int windowWidth, int windowHeight, int stageWidth, int stageHeight);
    Result handle(const SDL_Event& event);

    // The runtime key code of an SDL key symbol; 0 when it has none.
    static uint32_t keyCode(int32_t sym);
    // The character a key types with these modifiers; 0 when none.
    static uint32_t charCode(int32_t sym, bool shift);

private:
    Point toStage(double windowX, double windowY) const;
    Result mouseButton(const SDL_Event& e, bool down);
    Result finger(const SDL_Event& e);
    Result key(const SDL_Event& e, bool down);

    std::shared_ptr<InputRouter> router_;
    double windowWidth_ = 1, windowHeight_ = 1;
    double scaleX_ = 1, scaleY_ = 1;
    KeyModifiers modifiers_;
    std::map<std::pair<int64_t, int64_t>, int64_t> fingers_;  // (touch device, finger) -> touch point ID
    int64_t nextTouchPoint_ = 1;
};

}  // namespace rt
