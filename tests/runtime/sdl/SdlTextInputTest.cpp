/*
 * Checks which SDL text and key events SdlTextInput takes for itself, told by the bool from
 * handle, and what they do to a StageText. The fixture installs the backend first, then puts the
 * field on the stage; events reach the field once assignFocus has run. Without focus, text and
 * Backspace return false and are left to the caller.
 */
#include "runtime/sdl/SdlTextInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/input/InputRouter.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/text/StageText.h"
#include "runtime/text/TextField.h"

namespace rt {
namespace {

// The zeroed event and the size less one keep a final zero even when `text` is cut.
SDL_Event textEvent(Uint32 type, const char* text) {
    SDL_Event e{};
    e.type = type;
    std::strncpy(type == SDL_TEXTINPUT ? e.text.text : e.edit.text, text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// Without a window SDL's text-input calls do nothing, so this runs headless.
class SdlTextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        TextInputBackend::install(input);
        field->setStage(stage);
        field->setViewPort({0, 0, 200, 30});
    }
    // The installed backend is static state, so it is taken out before the fixture's members go.
    void TearDown() override { TextInputBackend::install(nullptr); }

    std::shared_ptr<Stage> stage = Stage::create(400, 300);
    std::shared_ptr<SdlTextInput> input = std::make_shared<SdlTextInput>(InputRouter::of(stage));
    std::shared_ptr<StageText> field = std::make_shared<StageText>();
};

TEST_F(SdlTextInputTest, TextEventsGoToTheFocusedField) {
    EXPECT_FALSE(input->handle(textEvent(SDL_TEXTINPUT, "x")));  // no field holds the entry
    field->assignFocus();
    EXPECT_TRUE(input->handle(textEvent(SDL_TEXTEDITING, "k")));
    EXPECT_EQ(field->textField().text(), "k");
    // The committed text replaces the composed "k" instead of following it; the bytes C3 A9 are é
    // in UTF-8.
    EXPECT_TRUE(input->handle(textEvent(SDL_TEXTINPUT, "h\xC3\xA9")));
    EXPECT_EQ(field->text(), "h\xC3\xA9");
}

TEST_F(SdlTextInputTest, BackspaceErasesWhileAFieldHoldsTheEntry) {
    EXPECT_FALSE(input->handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE)));  // the host's Back key then
    field->setText("ab");
    field->assignFocus();
    EXPECT_TRUE(input->handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE)));
    // The release is taken as well but erases nothing more, so "ab" ends as "a".
    EXPECT_TRUE(input->handle(keyEvent(SDL_KEYUP, SDLK_BACKSPACE)));
    EXPECT_EQ(field->text(), "a");
    EXPECT_FALSE(input->handle(keyEvent(SDL_KEYDOWN, SDLK_LEFT)));  // other keys take the host's way
}

}  // namespace
}  // namespace rt
