/*
 * Feeds hand-built SDL events to SdlInput::handle and checks both the returned Result and the
 * events that arrive at a Stage. Small builder functions make the mouse, finger, key and wheel
 * events, so no window or real device is needed. The fixture's listeners note arrivals in order,
 * and the tests mostly compare whole lists, so a missing, extra or reordered event fails. The
 * geometry must be set before events are handled, because window positions are scaled by it.
 */
#include "runtime/sdl/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/input/InputRouter.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/input/TouchEvent.h"

namespace rt {
namespace {

using Result = SdlInput::Result;

// The event is zeroed first, so the fields not set here read as 0. Passing SDL_TOUCH_MOUSEID as
// `which` marks a mouse event that SDL made from a touch.
SDL_Event mouseButton(bool down, int x, int y, uint32_t which = 0, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Here `x` and `y` are fractions of the window from 0 to 1, while the mouse builders take window
// pixels. Both ids matter: the same `fingerId` under another `touchId` is a different finger.
SDL_Event finger(uint32_t type, int64_t fingerId, float x, float y, int64_t touchId = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touchId;
    e.tfinger.fingerId = fingerId;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(bool down, SDL_Keycode sym, uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event wheel(float steps, int x, int y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = steps;
    e.wheel.y = int(steps);
    e.wheel.direction = direction;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

// A 800x600 stage shown in a 400x300 window (two stage pixels a window pixel) that notes the
// pointer and key events reaching it.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        input.setGeometry(400, 300, 800, 600);
        for (const char* type : {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE, MouseEvent::CLICK})
            stage->on<MouseEvent>(type, [this](MouseEvent& e) { mouse.push_back(describe(e)); });
        // The wheel has its own listener because its record also carries the delta.
        stage->on<MouseEvent>(MouseEvent::MOUSE_WHEEL, [this](MouseEvent& e) {
            mouse.push_back(describe(e) + " delta " + std::to_string(int(e.delta())));
        });
        for (const char* type : {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE, TouchEvent::TOUCH_END})
            stage->on<TouchEvent>(type, [this](TouchEvent& e) {
                touches.push_back(describe(e) + " #" + std::to_string(e.touchPointID()));
            });
        stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& e) { keys.push_back(e.keyCode()); });
    }
    void TearDown() override { Scheduler::instance().reset(); }

    // Taking the base class lets the mouse and touch listeners share it. Coordinates are cut to
    // int, so the expected strings hold no decimals.
    static std::string describe(const PointerEvent& e) {
        return e.type() + " " + std::to_string(int(e.stageX())) + "," + std::to_string(int(e.stageY()));
    }

    // Must stay declared before `input`, whose initializer reads it.
    std::shared_ptr<Stage> stage = Stage::create(800, 600);
    SdlInput input{InputRouter::of(stage)};
    std::vector<std::string> mouse, touches;
    std::vector<uint32_t> keys;
};

// Positions double on the way: 50,40 in the window is 100,80 on the stage. The move before the
// press makes a mouseMove and no touchMove, and a release where the press was adds a click after
// the mouseUp.
TEST_F(SdlInputTest, TheLeftButtonActsAsOneFingerInStageCoordinates) {
    EXPECT_EQ(input.handle(mouseMotion(50, 40)), Result::Routed);
    EXPECT_EQ(input.handle(mouseButton(true, 100, 50)), Result::Routed);
    EXPECT_EQ(input.handle(mouseButton(false, 100, 50)), Result::Routed);
    EXPECT_EQ(mouse, (std::vector<std::string>{"mouseMove 100,80", "mouseDown 200,100", "mouseUp 200,100",
                                               "click 200,100"}));
    EXPECT_EQ(touches, (std::vector<std::string>{"touchBegin 200,100 #0", "touchEnd 200,100 #0"}));
}

// The Ignored result alone would not prove a drop, so the three records must stay empty too.
TEST_F(SdlInputTest, DropsSynthesizedAndOtherButtonEvents) {
    const std::vector<SDL_Event> dropped = {
        mouseButton(true, 10, 10, SDL_TOUCH_MOUSEID),  // SDL's mouse made up from a touch
        mouseMotion(10, 10, SDL_TOUCH_MOUSEID),
        mouseButton(true, 10, 10, 0, SDL_BUTTON_RIGHT),
        mouseButton(false, 10, 10, 0, SDL_BUTTON_MIDDLE),
        finger(SDL_FINGERDOWN, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID),  // SDL's touch made up from the mouse
        finger(SDL_FINGERMOTION, 3, 0.1f, 0.1f),                   // a finger that never went down
        finger(SDL_FINGERUP, 3, 0.1f, 0.1f),
        wheel(0, 10, 10),
        key(true, SDLK_F13),
    };
    for (const SDL_Event& e : dropped) EXPECT_EQ(input.handle(e), Result::Ignored) << e.type;
    EXPECT_TRUE(mouse.empty());
    EXPECT_TRUE(touches.empty());
    EXPECT_TRUE(keys.empty());
}

TEST_F(SdlInputTest, FingersTakeTheirOwnTouchPointsScaledFromTheWindow) {
    input.handle(finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f));  // SDL's finger 0 is not the mouse's touch point 0
    input.handle(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f));
    input.handle(finger(SDL_FINGERMOTION, 0, 0.75f, 0.25f));
    input.handle(finger(SDL_FINGERUP, 0, 0.75f, 0.25f));
    input.handle(finger(SDL_FINGERDOWN, 0, 0.125f, 0.125f));  // the same finger again: a new touch point
    input.handle(finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, 8));    // finger 0 of another touch device
    // 0.5 of 800 is 400 and 0.25 of 600 is 150. Touch point numbers go up and are not reused:
    // finger 0 has #1, lifts, and comes back as #3, and the same finger id on device 8 gets #4.
    EXPECT_EQ(touches, (std::vector<std::string>{"touchBegin 400,150 #1", "touchBegin 200,300 #2",
                                                 "touchMove 600,150 #1", "touchEnd 600,150 #1",
                                                 "touchBegin 100,75 #3", "touchBegin 400,300 #4"}));
    // The first finger down while none was also drives the mouse.
    EXPECT_EQ(mouse.front(), "mouseDown 400,150");
}

TEST_F(SdlInputTest, WheelStepsArePositiveAwayFromTheUser) {
    input.handle(wheel(1, 10, 20));
    // A flipped direction means that SDL reports the sign reversed, so 2 steps must come out as
    // -2. The position comes from the wheel event itself; no mouse move precedes it.
    input.handle(wheel(2.0f, 10, 20, SDL_MOUSEWHEEL_FLIPPED));
    input.handle(wheel(-1, 5, 5));
    EXPECT_EQ(mouse, (std::vector<std::string>{"mouseWheel 20,40 delta 1", "mouseWheel 20,40 delta -2",
                                               "mouseWheel 10,10 delta -1"}));
}

TEST_F(SdlInputTest, MapsKeysToRuntimeCodes) {
    struct Case {
        SDL_Keycode sym;
        bool shift;
        uint32_t code;
        // 0 stands for a key that types no character.
        uint32_t character;
    };
    const std::vector<Case> cases = {
        {SDLK_LEFT, false, Keyboard::LEFT, 0},        {SDLK_DOWN, false, Keyboard::DOWN, 0},
        {SDLK_PAGEDOWN, false, Keyboard::PAGE_DOWN, 0}, {SDLK_HOME, false, Keyboard::HOME, 0},
        {SDLK_RETURN, false, Keyboard::ENTER, 13},    {SDLK_KP_ENTER, false, Keyboard::ENTER, 13},
        {SDLK_SPACE, false, Keyboard::SPACE, ' '},    {SDLK_TAB, false, Keyboard::TAB, 9},
        {SDLK_a, false, Keyboard::letter('a'), 'a'},  {SDLK_z, true, Keyboard::letter('z'), 'Z'},
        {SDLK_5, false, Keyboard::digit(5), '5'},     {SDLK_LSHIFT, true, Keyboard::SHIFT, 0},
        {SDLK_ESCAPE, false, Keyboard::BACK, 0},      {SDLK_BACKSPACE, false, Keyboard::BACK, 0},
        {SDLK_AC_BACK, false, Keyboard::BACK, 0},     {SDLK_MENU, false, Keyboard::MENU, 0},
        {SDLK_F13, false, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SdlInput::keyCode(c.sym), c.code) << SDL_GetKeyName(c.sym);
        // Back keys are left out of the character check, so the 0 in their rows is not an
        // expectation.
        if (c.code != Keyboard::BACK) {
            EXPECT_EQ(SdlInput::charCode(c.sym, c.shift), c.character) << c.sym;
        }
    }

    KeyModifiers seen;
    stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) { seen = e.modifiers(); });
    // Left Ctrl and right Shift together must set the first two flags and leave the third false.
    input.handle(key(true, SDLK_RIGHT, KMOD_LCTRL | KMOD_RSHIFT));
    EXPECT_EQ(keys, std::vector<uint32_t>{Keyboard::RIGHT});
    EXPECT_EQ(seen, (KeyModifiers{true, true, false}));
}

// Leave is the answer to a Back press that is neither a repeat nor prevented; the repeat, the
// release and the Enter key give Routed.
TEST_F(SdlInputTest, BackLeavesUnlessAListenerPreventsItsDefault) {
    EXPECT_EQ(input.handle(key(true, SDLK_ESCAPE)), Result::Leave);
    EXPECT_EQ(input.handle(key(true, SDLK_BACKSPACE, KMOD_NONE, 1)), Result::Routed);  // a held key repeats
    EXPECT_EQ(input.handle(key(false, SDLK_ESCAPE)), Result::Routed);
    EXPECT_EQ(input.handle(key(true, SDLK_RETURN)), Result::Routed);

    // Added next to the fixture's listener, which therefore still notes this press.
    stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [](KeyboardEvent& e) {
        if (e.keyCode() == Keyboard::BACK) e.preventDefault();
    });
    EXPECT_EQ(input.handle(key(true, SDLK_BACKSPACE)), Result::Routed);
    // Four presses, the repeat included; the release is absent because the fixture listens to
    // KEY_DOWN alone.
    EXPECT_EQ(keys, (std::vector<uint32_t>{Keyboard::BACK, Keyboard::BACK, Keyboard::ENTER, Keyboard::BACK}));
}

}  // namespace
}  // namespace rt
