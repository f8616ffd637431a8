/*
 * Switches SDL's text input on and off as a field takes or gives up the entry, and while there is
 * a client turns SDL events into commit(), compose() and Backspace key calls. Without a client
 * handle() takes nothing, so the events stay with the caller.
 */
#include "runtime/sdl/SdlTextInput.h"

#include <SDL.h>

#include <cmath>

#include "runtime/input/InputRouter.h"
#include "runtime/input/Keyboard.h"

namespace rt {

SdlTextInput::SdlTextInput(std::shared_ptr<InputRouter> router) : router_(std::move(router)) {}

void SdlTextInput::windowOpened(double viewScale) {
    // Stored first, since started() below places the rectangle with it.
    viewScale_ = viewScale;
    if (client())
        started(request());
    else
        SDL_StopTextInput();
}

bool SdlTextInput::handle(const SDL_Event& e) {
    if (!client()) return false;
    switch (e.type) {
    case SDL_TEXTINPUT:
        commit(e.text.text);
        return true;
    case SDL_TEXTEDITING:
        compose(e.edit.text);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.sym != SDLK_BACKSPACE) return false;
        if (e.type == SDL_KEYDOWN)
            router_->keyDown(Keyboard::BACKSPACE, Keyboard::BACKSPACE);
        else
            router_->keyUp(Keyboard::BACKSPACE, Keyboard::BACKSPACE);
        return true;
    default:
        return false;
    }
}

void SdlTextInput::started(const TextInputRequest& request) {
    placeInputRect(request.area);
    SDL_StartTextInput();
}

void SdlTextInput::updated(const TextInputRequest& request) { placeInputRect(request.area); }

void SdlTextInput::stopped() { SDL_StopTextInput(); }

void SdlTextInput::placeInputRect(const Rectangle& area) const {
    // SDL wants window pixels: at a view scale of 0.5 a field at x 101 gives 50.5, which lround
    // takes to 51.
    SDL_Rect r{static_cast<int>(std::lround(area.x * viewScale_)), static_cast<int>(std::lround(area.y * viewScale_)),
               static_cast<int>(std::lround(area.width * viewScale_)),
               static_cast<int>(std::lround(area.height * viewScale_))};
    SDL_SetTextInputRect(&r);
}

}  // namespace rt
