/*
 * Tests a prompt that asks for a line of text through a native input laid over a drawn box. The
 * native input exists only from the end of the entrance until the prompt hides, so most tests open
 * the prompt through a helper that waits for the entrance. OK and Enter hide the prompt first and
 * then send TEXT_ENTERED, whereas Cancel sends CANCELED. The typed text is kept by the prompt
 * itself and can be read after the native input is gone.
 */
#include "shell/layout/v2mobile/containers/InputPrompt.h"

#include "library/Zentrik/UI/NativeText/NativeText.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/StageText.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

class InputPromptTest : public ScreenTest {
protected:
    // The wait is part of opening: before the entrance ends nativeInput() is null, and the tests
    // dereference it without asking.
    std::shared_ptr<InputPrompt> open(const std::string& defaultText = "") {
        auto prompt = InputPrompt::create();
        InputPrompt::Options options;
        options.sidePadding = 25;
        options.topPadding = 5;
        options.bottomPadding = 5;
        options.defaultText = defaultText;
        prompt->setContent("Attach a text note (optional)", options);
        prompt->showDialog();
        wait(400);
        return prompt;
    }
    void tap(const std::shared_ptr<rt::DisplayObject>& target) {
        auto at = target->localToGlobal({10, 10});
        input->click(at.x, at.y);
    }
};

TEST_F(InputPromptTest, ButtonOrderFollowsTheLanguage) {
    for (auto [language, okFirst] : std::vector<std::pair<std::string, bool>>{{"English", true}, {"Arabic", false}}) {
        settings(language);
        auto prompt = open();
        EXPECT_EQ(prompt->getBtn("ok")->x() < prompt->getBtn("cancel")->x(), okFirst) << language;
        // Arabic mirrors the prompt: OK moves to the right of Cancel and the typed text aligns
        // right.
        EXPECT_EQ(prompt->nativeInput()->st->textAlign() == rt::TextFormatAlign::Right, !okFirst) << language;
        prompt->hideDialog();
    }
}

TEST_F(InputPromptTest, AnArabicLabelEndsAtTheBoxsRightEdge) {
    settings("Arabic");
    auto prompt = open();
    // The label and the box share a parent, so their x and y can be compared directly without
    // going through stage coordinates.
    auto content = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(prompt->inputField()->parent());
    ASSERT_TRUE(content);
    auto label = content->getChildAt(0);
    EXPECT_DOUBLE_EQ(label->x() + label->width(), prompt->inputField()->x() + prompt->inputField()->width());
    EXPECT_DOUBLE_EQ(prompt->inputField()->y(), label->y() + label->height()) << "the box starts under the label";
}

TEST_F(InputPromptTest, TheNativeInputCoversTheBoxWhileShown) {
    auto prompt = InputPrompt::create();
    InputPrompt::Options options;
    options.sidePadding = 25;
    prompt->setContent("label", options);
    EXPECT_EQ(prompt->inputField()->width(), 350);
    EXPECT_EQ(prompt->inputField()->height(), 110);
    EXPECT_FALSE(prompt->nativeInput()) << "none while entering";
    prompt->showDialog();
    wait(400);
    ASSERT_TRUE(prompt->nativeInput());
    const rt::Point box = prompt->inputField()->localToGlobal({0, 0});
    // The native input sits 5 inside the box on the left and right, hence 350 - 2 * 5 = 340. Its
    // position is in stage coordinates, as it does not move along with the prompt's display tree.
    EXPECT_DOUBLE_EQ(prompt->nativeInput()->x(), box.x + 5);
    EXPECT_DOUBLE_EQ(prompt->nativeInput()->width(), 340);
    prompt->hideDialog();
    EXPECT_FALSE(prompt->nativeInput());
}

TEST_F(InputPromptTest, TheDefaultTextIsSelectedWhole) {
    auto prompt = open("old note");
    auto st = prompt->nativeInput()->st;
    EXPECT_EQ(st->text(), "old note");
    EXPECT_EQ(st->selectionAnchorIndex(), 0);
    EXPECT_EQ(st->selectionActiveIndex(), 8);
}

TEST_F(InputPromptTest, OkClosesBeforeTextEnteredAndTheTextStaysReadable) {
    auto prompt = open();
    Events events(*prompt, {Dialog::DIALOG_CLOSED, InputPrompt::TEXT_ENTERED, InputPrompt::CANCELED});
    prompt->nativeInput()->setText("typed");
    tap(prompt->getBtn("ok"));
    EXPECT_EQ(events.names, (std::vector<std::string>{Dialog::DIALOG_CLOSED, InputPrompt::TEXT_ENTERED}));
    EXPECT_FALSE(prompt->nativeInput());
    // The text must be saved before hiding removes the native input, or a TEXT_ENTERED handler
    // would have nothing to read.
    EXPECT_EQ(prompt->text(), "typed");
}

TEST_F(InputPromptTest, CancelAndOtherClosesSendTheirOwnEvents) {
    auto prompt = open();
    Events events(*prompt, {InputPrompt::TEXT_ENTERED, InputPrompt::CANCELED});
    tap(prompt->getBtn("cancel"));
    EXPECT_EQ(events.names, std::vector<std::string>{InputPrompt::CANCELED});
    auto other = open();
    Events none(*other, {InputPrompt::TEXT_ENTERED, InputPrompt::CANCELED});
    // Closing by any route other than the two buttons or Enter tells listeners of these two events
    // nothing; a caller that must know of it has to listen for DIALOG_CLOSED.
    other->hideDialog();
    EXPECT_TRUE(none.names.empty());
}

TEST_F(InputPromptTest, EnterHidesThePromptThenSendsTextEntered) {
    auto prompt = open();
    Events events(*prompt, {Dialog::DIALOG_CLOSED, InputPrompt::TEXT_ENTERED});
    prompt->nativeInput()->setText("");
    // Key code 13 is Enter, and the prompt reacts to its release.
    prompt->nativeInput()->st->dispatchEvent(rt::KeyboardEvent(rt::KeyboardEvent::KEY_UP, 13));
    EXPECT_EQ(events.names, (std::vector<std::string>{Dialog::DIALOG_CLOSED, InputPrompt::TEXT_ENTERED}));
    EXPECT_EQ(prompt->text(), "") << "an empty entry is accepted";
}

TEST_F(InputPromptTest, AKeyboardOverTheBoxMovesThePromptIntoTheSpaceAboveIt) {
    struct Case {
        const char* name;
        double keyboardTop;  // 0: closed
        bool moves;
    };
    auto prompt = open();
    const double centredY = prompt->y();
    auto box = prompt->inputField();
    // height() is measured after scaling while localToGlobal expects unscaled local units, so the
    // scale is divided out first.
    const double boxBottom = box->localToGlobal({0, box->height() / box->scaleY()}).y;
    for (const Case& c : {Case{"over the box", boxBottom - 50, true}, Case{"just clear", boxBottom + 70, false},
                          Case{"closed", 0, false}}) {
        SCOPED_TRACE(c.name);
        // The previous round may have moved the prompt, and each case has to start from the
        // centred place.
        prompt->setY(centredY);
        stage->setSoftKeyboardRect(c.keyboardTop ? rt::Rectangle{0, c.keyboardTop, kStageW, kStageH - c.keyboardTop}
                                                 : rt::Rectangle{});
        prompt->nativeInput()->st->dispatchEvent(rt::Event("softKeyboardActivate"));
        // The prompt is centred between the stage's top and the keyboard, rounded down: a keyboard
        // top at 301 and a box 200 high would give 50. A keyboard that leaves the input box clear
        // moves nothing.
        const double expected = c.moves ? std::floor((c.keyboardTop - prompt->bg->height()) / 2) : centredY;
        EXPECT_EQ(prompt->y(), expected);
        if (c.moves) {
            // The native input has to be placed again after the prompt moves, or it would stay
            // behind at the old spot.
            EXPECT_DOUBLE_EQ(prompt->nativeInput()->y(), prompt->inputField()->localToGlobal({0, 0}).y) << "the input follows";
        }
    }
}

}  // namespace
}  // namespace shell::test
