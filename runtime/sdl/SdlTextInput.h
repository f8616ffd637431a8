#pragma once

#include <memory>

#include "runtime/text/TextInputBackend.h"

union SDL_Event;

namespace rt {

class InputRouter;

// The device text entry of an SDL window: SDL_StartTextInput while a field holds the entry (with
// SDL_SetTextInputRect at the field's viewport, so that input-method windows open beside it),
// SDL_StopTextInput when it gives the entry up.
//
// The host makes one, installs it (TextInputBackend::install) once its window is open, calls
// windowOpened() and passes every SDL event to handle() before its own input handling, skipping the
// events handle() took: typed text (SDL_TEXTINPUT) and text being composed (SDL_TEXTEDITING) go to the
// field, and the Backspace key goes to the router as Backspace while a field holds the entry (the
// host's own key map makes it the Back key otherwise).
class SdlTextInput : public TextInputBackend {
public:
    explicit SdlTextInput(std::shared_ptr<InputRouter> router);

    // The window is open, at `viewScale` window pixels per stage pixel. SDL starts its text input with
    // the window; it stays off until a field asks for it.
    void windowOpened(double viewScale);
    // True when the event was taken here.
    bool handle(const SDL_Event& event);

protected:
    void started(const TextInputRequest& request) override;
    void updated(const TextInputRequest& request) override;
    void stopped() override;

private:
    void placeInputRect(const Rectangle& area) const;

    std::shared_ptr<InputRouter> router_;
    double viewScale_ = 1;
};

}  // namespace rt
