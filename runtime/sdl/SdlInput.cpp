/*
 * Maps SDL events to pointer, wheel, touch and key calls on the router, with positions in stage
 * units. handle() picks the branch by event type, and its result tells the caller whether the
 * event was routed or asks it to leave. setGeometry() has to run again when the window or the
 * stage changes size, because positions are scaled with the numbers it stored last. Touches carry
 * state between events: a finger gets its ID on the way down and keeps it until it lifts.
 */
#include "runtime/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "runtime/input/InputRouter.h"

namespace rt {

namespace {

// The length is part of the type, so a row added without raising 25 does not compile. Letters and
// digits are absent because keyCode() computes them before it looks here.
constexpr std::array<std::pair<SDL_Keycode, uint32_t>, 25> kKeys{{
    {SDLK_ESCAPE, Keyboard::BACK},     {SDLK_BACKSPACE, Keyboard::BACK}, {SDLK_AC_BACK, Keyboard::BACK},
    {SDLK_TAB, Keyboard::TAB},         {SDLK_RETURN, Keyboard::ENTER},   {SDLK_KP_ENTER, Keyboard::ENTER},
    {SDLK_LSHIFT, Keyboard::SHIFT},    {SDLK_RSHIFT, Keyboard::SHIFT},   {SDLK_LCTRL, Keyboard::CONTROL},
    {SDLK_RCTRL, Keyboard::CONTROL},   {SDLK_LALT, Keyboard::ALT},       {SDLK_RALT, Keyboard::ALT},
    {SDLK_SPACE, Keyboard::SPACE},     {SDLK_PAGEUP, Keyboard::PAGE_UP}, {SDLK_PAGEDOWN, Keyboard::PAGE_DOWN},
    {SDLK_END, Keyboard::END},         {SDLK_HOME, Keyboard::HOME},      {SDLK_LEFT, Keyboard::LEFT},
    {SDLK_UP, Keyboard::UP},           {SDLK_RIGHT, Keyboard::RIGHT},    {SDLK_DOWN, Keyboard::DOWN},
    {SDLK_DELETE, Keyboard::DELETE},   {SDLK_MENU, Keyboard::MENU},      {SDLK_APPLICATION, Keyboard::MENU},
    {SDLK_AC_SEARCH, Keyboard::SEARCH},
}};

KeyModifiers modifiersOf(uint16_t mod) {
    // Each KMOD mask covers the left and the right key, so either one sets the flag.
    return {(mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_ALT) != 0};
}

}  // namespace

SdlInput::SdlInput(std::shared_ptr<InputRouter> router) : router_(std::move(router)) {}

void SdlInput::setGeometry(int windowWidth, int windowHeight, int stageWidth, int stageHeight) {
    // At least 1, so that the divisions below never divide by zero. The fields are doubles, which
    // keeps the scale fractional: a window 1000 wide and a stage 800 wide give 0.8, not 0.
    windowWidth_ = std::max(windowWidth, 1);
    windowHeight_ = std::max(windowHeight, 1);
    scaleX_ = stageWidth / windowWidth_;
    scaleY_ = stageHeight / windowHeight_;
}

Point SdlInput::toStage(double windowX, double windowY) const { return {windowX * scaleX_, windowY * scaleY_}; }

SdlInput::Result SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return Result::Ignored;
            const Point p = toStage(e.motion.x, e.motion.y);
            router_->pointerMove(p.x, p.y);
            return Result::Routed;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return mouseButton(e, e.type == SDL_MOUSEBUTTONDOWN);
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.preciseY == 0) return Result::Ignored;
            // A flipped wheel reports the opposite sign, so 1.5 becomes -1.5 and the router sees
            // one convention.
            const double steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            const Point p = toStage(e.wheel.mouseX, e.wheel.mouseY);
            router_->wheel(p.x, p.y, steps);
            return Result::Routed;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return finger(e);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return key(e, e.type == SDL_KEYDOWN);
        default:
            return Result::Ignored;
    }
}

SdlInput::Result SdlInput::mouseButton(const SDL_Event& e, bool down) {
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return Result::Ignored;
    const Point p = toStage(e.button.x, e.button.y);
    if (down)
        router_->pointerDown(p.x, p.y);
    else
        router_->pointerUp(p.x, p.y);
    return Result::Routed;
}

SdlInput::Result SdlInput::finger(const SDL_Event& e) {
    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return Result::Ignored;
    const std::pair<int64_t, int64_t> key{e.tfinger.touchId, e.tfinger.fingerId};
    // Position 0.25 in a window 800 wide is pixel 200, which toStage() then scales like a mouse
    // position.
    const Point p = toStage(e.tfinger.x * windowWidth_, e.tfinger.y * windowHeight_);
    if (e.type == SDL_FINGERDOWN) {
        // A second down for a known finger would otherwise replace its ID and leave the first one
        // without a touchEnd.
        if (fingers_.contains(key)) return Result::Ignored;
        const int64_t id = nextTouchPoint_++;
        fingers_[key] = id;
        router_->touchBegin(id, p.x, p.y);
        return Result::Routed;
    }
    auto found = fingers_.find(key);
    if (found == fingers_.end()) return Result::Ignored;
    const int64_t id = found->second;
    if (e.type == SDL_FINGERMOTION) {
        router_->touchMove(id, p.x, p.y);
    } else {
        fingers_.erase(found);
        router_->touchEnd(id, p.x, p.y);
    }
    return Result::Routed;
}

SdlInput::Result SdlInput::key(const SDL_Event& e, bool down) {
    const SDL_Keysym& sym = e.key.keysym;
    const uint32_t code = keyCode(sym.sym);
    if (code == 0) return Result::Ignored;
    const KeyModifiers mods = modifiersOf(sym.mod);
    const uint32_t character = code == Keyboard::BACK ? 0 : charCode(sym.sym, mods.shift);
    if (!down) {
        router_->keyUp(code, character, mods);
        return Result::Routed;
    }
    const bool prevented = router_->keyDown(code, character, mods);
    // Auto-repeat never leaves: if a listener prevents the first press and then stops listening,
    // holding the key on does not end the loop.
    return code == Keyboard::BACK && !prevented && !e.key.repeat ? Result::Leave : Result::Routed;
}

uint32_t SdlInput::keyCode(int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return Keyboard::letter(char(sym));
    if (sym >= SDLK_0 && sym <= SDLK_9) return Keyboard::digit(sym - SDLK_0);
    auto found = std::ranges::find(kKeys, sym, &std::pair<SDL_Keycode, uint32_t>::first);
    return found != kKeys.end() ? found->second : 0;
}

uint32_t SdlInput::charCode(int32_t sym, bool shift) {
    // With Shift, 'a' gives 97 - 97 + 65 = 65, which is 'A'.
    if (sym >= SDLK_a && sym <= SDLK_z) return uint32_t(shift ? sym - 'a' + 'A' : sym);
    switch (sym) {
        case SDLK_KP_ENTER:
            return SDLK_RETURN;
        case SDLK_RETURN:
        case SDLK_TAB:
        case SDLK_SPACE:
        case SDLK_DELETE:
            return uint32_t(sym);
        default:
            return sym >= SDLK_0 && sym <= SDLK_9 && !shift ? uint32_t(sym) : 0;
    }
}

}  // namespace rt
