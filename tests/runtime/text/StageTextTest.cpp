/*
 * Drives StageText the way a device would: keys and pointer presses go through the InputRouter,
 * typed text through a fake text-entry backend. Text from the backend reaches the field that has
 * focus, so the typing tests call assignFocus first. The checks cover the stored text, the caret,
 * the events and their order, the shown TextField, the stage's keyboard rectangle and the requests
 * the backend receives. The fixture gives each test its own stage, router and backend, and takes
 * the backend out again at the end.
 */
#include "runtime/text/StageText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/values/Errors.h"
#include "runtime/input/InputRouter.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextInputBackend.h"

namespace rt {
namespace {

// Records what a field asks of the device's text entry.
struct FakeBackend : TextInputBackend {
    std::vector<std::string> calls;
    // Holds the latest request, while `calls` keeps the order of all notifications.
    TextInputRequest last;

    // These three overrides listen to the field. The opposite direction, commit and compose, is
    // inherited from TextInputBackend and used by the tests to type.
    void started(const TextInputRequest& r) override { record("start", r); }
    void updated(const TextInputRequest& r) override { record("update", r); }
    void stopped() override { calls.push_back("stop"); }
    void record(const char* what, const TextInputRequest& r) {
        calls.push_back(what);
        last = r;
    }
};

class StageTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scheduler is shared by the whole process, so work left over from an earlier test
        // must not run in this one.
        Scheduler::instance().reset();
        TextInputBackend::install(backend);
    }
    void TearDown() override { TextInputBackend::install(nullptr); }

    // The returned pointer is the one strong reference the tests hold; the lifetime tests rely on
    // the fixture not keeping another. The default viewport spans x 10 to 210 and y 20 to 50.
    std::shared_ptr<StageText> make(bool multiline = false, Rectangle viewPort = {10, 20, 200, 30}) {
        auto t = std::make_shared<StageText>(multiline);
        t->setStage(stage);
        t->setViewPort(viewPort);
        return t;
    }
    void press(uint32_t keyCode, bool shift = false) {
        // The middle flag is shift. Down and up are both sent, so a press leaves no key held.
        router->keyDown(keyCode, 0, {false, shift, false});
        router->keyUp(keyCode, 0, {false, shift, false});
    }
    // The types of the focus and keyboard events on `t`, each with whether the stage's keyboard
    // rectangle was set when it arrived.
    void watchFocus(const std::shared_ptr<StageText>& t, const std::string& name) {
        for (const char* type : {Event::FOCUS_IN, Event::FOCUS_OUT, SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING,
                                 SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE, SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE})
            t->addEventListener(type, [this, name](Event& e) {
                // The suffix records the rectangle at the moment of arrival: "t:focusOut+kb" means
                // that the keyboard area was still set when focus left.
                log.push_back(name + ":" + e.type() + (stage->softKeyboardRect().isEmpty() ? "" : "+kb"));
            });
    }

    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<Stage> stage = Stage::create(400, 300);
    // Built from `stage`, so it has to be declared after it.
    std::shared_ptr<InputRouter> router = InputRouter::of(stage);
    std::vector<std::string> log;
};

// One step of an editing case: text typed on the device keyboard, or a key.
struct Step {
    std::string typed;
    // Zero marks a text step: the loop in EditingTable presses a key when this is set and commits
    // `typed` otherwise.
    uint32_t key = 0;
    bool shift = false;
};
Step typed(std::string s) { return {std::move(s)}; }
Step key(uint32_t code, bool shift = false) { return {"", code, shift}; }

// One row of the editing table. `anchor` and `active` give the starting selection, and an anchor
// behind the active end makes it a backwards one. `changes` is the number of CHANGE events
// expected over all steps. Indices and maxChars count UTF-16 units, so an emoji takes two. The
// defaults leave typing without a length limit and without a character filter.
struct EditCase {
    const char* name;
    bool multiline;
    std::string initial;
    int anchor, active;
    std::vector<Step> steps;
    std::string expected;
    int caret;
    int changes;
    int maxChars = 0;
    std::optional<std::string> restrict = std::nullopt;
};

TEST_F(StageTextTest, EditingTable) {
    // The limit applies to what remains after the selection is removed: "abc" fully selected with
    // maxChars 3 has room for "xyz" out of "xyz1". An emoji needs two units, so it is refused
    // whole when one is left. In "up and down between lines" caret 4 sits after the c, so UP leads
    // to index 1, after the a. A step that alters nothing sends no CHANGE.
    const std::vector<EditCase> cases = {
        {"type into empty", false, "", 0, 0, {typed("abc")}, "abc", 3, 1},
        {"type in the middle", false, "ad", 1, 1, {typed("bc")}, "abcd", 3, 1},
        {"backspace at 0", false, "abc", 0, 0, {key(Keyboard::BACKSPACE)}, "abc", 0, 0},
        {"backspace in the middle", false, "abc", 2, 2, {key(Keyboard::BACKSPACE)}, "ac", 1, 1},
        {"delete at the end", false, "abc", 3, 3, {key(Keyboard::DELETE)}, "abc", 3, 0},
        {"delete forward", false, "abc", 0, 0, {key(Keyboard::DELETE)}, "bc", 0, 1},
        {"typing replaces the selection", false, "hello world", 6, 11, {typed("there")}, "hello there", 11, 1},
        {"a backwards selection too", false, "hello world", 11, 6, {typed("there")}, "hello there", 11, 1},
        {"backspace removes the selection", false, "hello world", 0, 6, {key(Keyboard::BACKSPACE)}, "world", 0, 1},
        {"maxChars cuts typed text", false, "abc", 3, 3, {typed("defg")}, "abcde", 5, 1, 5},
        {"maxChars reached", false, "abc", 3, 3, {typed("d")}, "abc", 3, 0, 3},
        {"maxChars counts the replaced selection", false, "abc", 0, 3, {typed("xyz1")}, "xyz", 3, 1, 3},
        {"maxChars leaves a code point whole", false, "a", 1, 1, {typed("\U0001F600")}, "a", 1, 0, 2},
        {"restrict keeps digits", false, "", 0, 0, {typed("a1b2")}, "12", 2, 1, 0, "0-9"},
        {"all refused: the selection stays", false, "12", 0, 2, {typed("ab")}, "12", 2, 0, 0, "0-9"},
        {"restrict refusing letters", false, "", 0, 0, {typed("aB1")}, "B1", 2, 1, 0, "^a-z"},
        {"restrict with Arabic letters", false, "", 0, 0, {typed("سa")}, "س", 1, 1, 0, "\u0600-\u06FF"},
        {"Enter makes a line in a multi-line field", true, "ab", 1, 1, {key(Keyboard::ENTER)}, "a\nb", 2, 1},
        {"Enter types nothing in a one-line field", false, "ab", 1, 1, {key(Keyboard::ENTER)}, "ab", 1, 0},
        {"a one-line field drops typed breaks", false, "", 0, 0, {typed("a\r\nb")}, "ab", 2, 1},
        {"a multi-line field keeps them", true, "", 0, 0, {typed("a\nb")}, "a\nb", 3, 1},
        {"backspace takes a whole surrogate pair", false, "a\U0001F600", 3, 3, {key(Keyboard::BACKSPACE)}, "a", 1, 1},
        {"Arabic typed and erased", false, "سلم", 3, 3, {typed("ا"), key(Keyboard::BACKSPACE), typed("ى")}, "سلمى", 4, 3},
        {"left twice, then type", false, "abc", 3, 3, {key(Keyboard::LEFT), key(Keyboard::LEFT), typed("X")}, "aXbc", 2, 1},
        {"shift-left selects", false, "abc", 3, 3,
         {key(Keyboard::LEFT, true), key(Keyboard::LEFT, true), typed("Z")}, "aZ", 2, 1},
        {"left collapses a selection to its start", false, "abc", 0, 3, {key(Keyboard::LEFT), typed("X")}, "Xabc", 1, 1},
        {"right collapses it to its end", false, "abc", 3, 0, {key(Keyboard::RIGHT), typed("X")}, "abcX", 4, 1},
        {"home and end", false, "abc", 1, 1, {key(Keyboard::HOME), typed("<"), key(Keyboard::END), typed(">")},
         "<abc>", 5, 2},
        {"right on a right-to-left line goes back in the text", false, "سلام", 4, 4, {key(Keyboard::RIGHT)}, "سلام", 3, 0},
        {"up and down between lines", true, "ab\ncd", 4, 4, {key(Keyboard::UP), typed("X")}, "aXb\ncd", 2, 1},
        {"down from the last line goes to the end", true, "ab\ncd", 1, 1, {key(Keyboard::DOWN), key(Keyboard::DOWN)},
         "ab\ncd", 5, 0},
        {"end stays on its line", true, "ab\ncd", 0, 0, {key(Keyboard::END), typed("!")}, "ab!\ncd", 3, 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = make(c.multiline, {0, 0, 300, 80});
        t->setText(c.initial);
        t->selectRange(c.anchor, c.active);
        t->setMaxChars(c.maxChars);
        t->setRestrict(c.restrict);
        // Counting starts once the initial state is in place, so the total covers the steps alone.
        int changes = 0;
        t->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
        t->assignFocus();
        for (const Step& s : c.steps) {
            if (s.key)
                press(s.key, s.shift);
            else
                backend->commit(s.typed);
        }
        EXPECT_EQ(t->text(), c.expected);
        EXPECT_EQ(t->selectionActiveIndex(), c.caret);
        EXPECT_EQ(changes, c.changes);
        // The inner TextField is what the user sees, and it has to agree with the stored text
        // after the edits.
        EXPECT_EQ(t->textField().text(), c.expected);
        // Takes the field off the stage and gives up focus, so the next row starts without a rival
        // for the keyboard.
        t->dispose();
    }
}

TEST_F(StageTextTest, SetTextAndSelectRangeAreNotEdits) {
    auto t = make();
    int changes = 0;
    t->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    t->setText("hello");
    // Setting the text puts the caret at its end.
    EXPECT_EQ(t->selectionActiveIndex(), 5);
    // Indices past the end are cut back to the text length, here 5.
    t->selectRange(0, 9999);
    EXPECT_EQ(t->selectionAnchorIndex(), 0);
    EXPECT_EQ(t->selectionActiveIndex(), 5);
    t->setMaxChars(2);
    t->setText("longer than two");  // the limit is for typing only
    EXPECT_EQ(t->text(), "longer than two");
    EXPECT_EQ(changes, 0);
}

TEST_F(StageTextTest, NotEditableTakesNoTypingButMoves) {
    auto t = make();
    t->setText("abc");
    // The field can still take focus and move its caret: LEFT goes from 3 to 2, while the typed x
    // and the backspace have no effect.
    t->setEditable(false);
    t->assignFocus();
    backend->commit("x");
    press(Keyboard::BACKSPACE);
    press(Keyboard::LEFT);
    EXPECT_EQ(t->text(), "abc");
    EXPECT_EQ(t->selectionActiveIndex(), 2);
}

TEST_F(StageTextTest, TypingWithoutFocusGoesNowhere) {
    auto t = make();
    // Nothing has called assignFocus, so the field must not receive this text merely by being on
    // the stage.
    backend->commit("lost");
    EXPECT_EQ(t->text(), "");
}

TEST_F(StageTextTest, ComposingShowsTextUntilCommitted) {
    auto t = make();
    t->setText("ab");
    t->selectRange(1, 1);
    int changes = 0;
    t->addEventListener(Event::CHANGE, [&](Event&) { ++changes; });
    t->assignFocus();
    // Unfinished input appears at the caret in the shown field only: "ab" with the caret at 1
    // displays "anib", while text() still gives "ab" and no CHANGE is sent.
    backend->compose("ni");
    EXPECT_EQ(t->text(), "ab");
    EXPECT_EQ(t->textField().text(), "anib");
    EXPECT_EQ(changes, 0);
    // The committed text replaces the "ni" on display instead of following it, and counts as a
    // single change.
    backend->commit("你");
    EXPECT_EQ(t->text(), "a你b");
    EXPECT_EQ(t->textField().text(), "a你b");
    EXPECT_EQ(changes, 1);
}

TEST_F(StageTextTest, PasswordShowsBulletsAndKeepsTheText) {
    auto t = make();
    t->setDisplayAsPassword(true);
    t->setText("pw1");
    EXPECT_EQ(t->text(), "pw1");
    // One bullet for each of the three characters. Only the display differs, so switching the mode
    // off brings the letters back.
    EXPECT_EQ(t->textField().text(), "\u2022\u2022\u2022");
    t->setDisplayAsPassword(false);
    EXPECT_EQ(t->textField().text(), "pw1");
}

TEST_F(StageTextTest, FocusAndKeyboardEventOrder) {
    auto t = make();
    watchFocus(t, "t");
    t->assignFocus();
    // The activating event comes before the keyboard rectangle is set, the activate event after
    // it. Listeners that lay out around the keyboard can read the rectangle in the second one.
    EXPECT_EQ(log, (std::vector<std::string>{"t:focusIn", "t:softKeyboardActivating", "t:softKeyboardActivate+kb"}));
    EXPECT_TRUE(t->hasFocus());
    // The keyboard covers the lower two fifths of the stage: 120 of 300, starting at y 180.
    EXPECT_EQ(stage->softKeyboardRect(), Rectangle(0, 180, 400, 120));
    EXPECT_EQ(backend->calls, std::vector<std::string>{"start"});
    EXPECT_EQ(backend->last.area, Rectangle(10, 20, 200, 30));

    log.clear();
    t->assignFocus();  // already there
    EXPECT_TRUE(log.empty());

    stage->setFocus(nullptr);
    // Leaving mirrors this: the rectangle is still set during focusOut and cleared by the time
    // deactivate arrives.
    EXPECT_EQ(log, (std::vector<std::string>{"t:focusOut+kb", "t:softKeyboardDeactivate"}));
    EXPECT_FALSE(t->hasFocus());
    EXPECT_TRUE(stage->softKeyboardRect().isEmpty());
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(StageTextTest, FocusMovesBetweenFields) {
    auto a = make();
    auto b = make(false, {10, 100, 200, 30});
    watchFocus(a, "a");
    watchFocus(b, "b");
    a->assignFocus();
    log.clear();
    b->assignFocus();
    // The first field is fully shut down before the second starts. "b:focusIn" has no "+kb", so
    // the rectangle is cleared in between rather than handed over.
    EXPECT_EQ(log, (std::vector<std::string>{"a:focusOut+kb", "a:softKeyboardDeactivate", "b:focusIn",
                                             "b:softKeyboardActivating", "b:softKeyboardActivate+kb"}));
    EXPECT_FALSE(a->hasFocus());
    backend->commit("x");
    EXPECT_EQ(a->text(), "");
    EXPECT_EQ(b->text(), "x");
}

TEST_F(StageTextTest, FocusGoesWithDetachAndDispose) {
    auto t = make();
    watchFocus(t, "t");
    t->assignFocus();
    log.clear();
    // Detaching a focused field must end its keyboard session as an ordinary loss of focus does,
    // with the same two events.
    t->setStage(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"t:focusOut+kb", "t:softKeyboardDeactivate"}));
    EXPECT_TRUE(stage->softKeyboardRect().isEmpty());
    EXPECT_EQ(t->view()->stage(), nullptr);

    log.clear();
    t->assignFocus();  // detached: nothing to focus
    EXPECT_TRUE(log.empty());

    t->setStage(stage);
    // Focused again, so that dispose is tested on a field that owns the keyboard.
    t->assignFocus();
    t->dispose();
    EXPECT_FALSE(t->hasFocus());
    EXPECT_TRUE(t->disposed());
    // A disposed field does not go back onto a stage.
    t->setStage(stage);
    EXPECT_EQ(t->stage(), nullptr);
    EXPECT_EQ(stage->numChildren(), 0);
}

TEST_F(StageTextTest, ADestroyedFieldGivesTheKeyboardBack) {
    auto t = make();
    t->assignFocus();
    // Drops the last reference without calling dispose, so destruction alone has to release the
    // backend client, the keyboard rectangle, the view on the stage and the stage focus.
    t.reset();
    EXPECT_EQ(backend->client(), nullptr);
    EXPECT_TRUE(stage->softKeyboardRect().isEmpty());
    EXPECT_EQ(stage->numChildren(), 0);
    EXPECT_EQ(stage->focus(), nullptr);
}

TEST_F(StageTextTest, AListenerMayDropTheLastReference) {
    auto t = make();
    // Captures the test's own pointer by reference and clears it in the middle of the key event.
    // The dispatch must cope with losing its last outside owner, and the clean-up has to be
    // complete once keyDown returns.
    t->addEventListener(KeyboardEvent::KEY_DOWN, [&t](Event&) { t.reset(); });
    t->assignFocus();
    router->keyDown(Keyboard::ENTER, 0);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(stage->numChildren(), 0);
    EXPECT_EQ(backend->client(), nullptr);
}

TEST_F(StageTextTest, APressFocusesAndPlacesTheCaret) {
    auto t = make();
    t->setText("abcdef");
    // Starts with the other value, so the check below passes only if the event really reported a
    // user trigger.
    SoftKeyboardTrigger trigger = SoftKeyboardTrigger::ContentTriggered;
    t->on<SoftKeyboardEvent>(SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE,
                             [&](SoftKeyboardEvent& e) { trigger = e.triggerType(); });
    // One unit inside the left edge at x 10 and within y 20 to 50. The caret stood at 6 after
    // setText, so 0 shows that the press moved it.
    router->pointerDown(11, 30);  // left of the first letter
    router->pointerUp(11, 30);
    EXPECT_TRUE(t->hasFocus());
    EXPECT_EQ(trigger, SoftKeyboardTrigger::UserTriggered);
    EXPECT_EQ(t->selectionActiveIndex(), 0);
}

TEST_F(StageTextTest, KeysReachTheFieldAndStopThere) {
    auto t = make();
    t->setText("abc");
    // The same two event types are watched on the field and on the stage, which shows whether a
    // key travels on after the field has handled it.
    std::vector<std::string> onField, onStage;
    for (const char* type : {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP}) {
        t->addEventListener(type, [&](Event& e) { onField.push_back(e.type()); });
        stage->addEventListener(type, [&](Event& e) { onStage.push_back(e.type()); });
    }
    t->assignFocus();
    press(Keyboard::LEFT);
    EXPECT_EQ(onField, (std::vector<std::string>{"keyDown", "keyUp"}));
    EXPECT_TRUE(onStage.empty());
    press(Keyboard::BACK);  // a device key goes on to the application
    EXPECT_EQ(onStage, (std::vector<std::string>{"keyDown", "keyUp"}));

    // A cancelled key press must not edit. The caret is at 2 after the LEFT above, so a backspace
    // that went through would leave "ac".
    t->addEventListener(KeyboardEvent::KEY_DOWN, [](Event& e) { e.preventDefault(); });
    EXPECT_TRUE(router->keyDown(Keyboard::BACKSPACE, 0));
    EXPECT_EQ(t->text(), "abc");
}

TEST_F(StageTextTest, ViewFollowsTheViewportAndStaysOnTop) {
    auto t = make();
    auto view = t->view();
    EXPECT_EQ(view->parent(), stage);
    EXPECT_EQ(view->x(), 10);
    EXPECT_EQ(view->y(), 20);

    auto later = std::make_shared<Sprite>();
    stage->addChild(later);
    // A child added later would normally lie on top; the view has to move back to the last index.
    EXPECT_EQ(stage->getChildIndex(*view), stage->numChildren() - 1);

    t->assignFocus();
    // Moving the viewport during a keyboard session must be passed on as an update carrying the
    // new area, without a stop and a new start.
    t->setViewPort({50, 60, 120, 40});
    EXPECT_EQ(view->x(), 50);
    EXPECT_EQ(view->y(), 60);
    EXPECT_EQ(backend->calls.back(), "update");
    EXPECT_EQ(backend->last.area, Rectangle(50, 60, 120, 40));
    // The viewport now spans x 50 to 170, so 55 is inside and 175 is outside.
    EXPECT_TRUE(view->hitTestPoint(55, 65));
    EXPECT_FALSE(view->hitTestPoint(175, 65));  // the clip ends with the viewport

    EXPECT_THROW(t->setViewPort({0, 0, -1, 10}), ArgumentError);
}

TEST_F(StageTextTest, KeyboardRectFollowsAStageResize) {
    auto t = make();
    t->assignFocus();
    stage->setSize(600, 500);
    // The same two fifths of the new height: 200 of 500, starting at y 300.
    EXPECT_EQ(stage->softKeyboardRect(), Rectangle(0, 300, 600, 200));
}

TEST_F(StageTextTest, CaretStaysInsideTheViewportOfALongLine) {
    auto t = make(false, {10, 20, 100, 30});
    t->setFontSize(16);
    t->assignFocus();
    // Sixty wide letters at size 16 need far more than the 100 units available, so the text has to
    // scroll to keep the caret between x 10 and 110.
    backend->commit(std::string(60, 'W'));
    const Rectangle end = t->caretBounds();
    EXPECT_GE(end.x, 10);
    EXPECT_LE(end.x, 110);
    press(Keyboard::HOME);
    const Rectangle start = t->caretBounds();
    EXPECT_NEAR(start.x, 12, 1);  // scrolled back: the text's own inset
}

TEST_F(StageTextTest, RightToLeftCaretRunsLeftwards) {
    auto t = make();
    t->setLocale("ar");
    t->setTextAlign(TextFormatAlign::Right);
    t->setText("سلام عليكم");
    // setText leaves the caret behind the last letter, which lies at the left end of a
    // right-to-left line.
    const double atEnd = t->caretBounds().x;
    t->selectRange(0, 0);
    const double atStart = t->caretBounds().x;
    EXPECT_LT(atEnd, atStart);
    // Left edge 10 plus width 200 minus the inset of 2 gives 208.
    EXPECT_NEAR(atStart, 10 + 200 - 2, 1);  // the first letter sits at the right edge
    EXPECT_TRUE(t->textField().rtl());
}

TEST_F(StageTextTest, KeyboardSettingsReachTheBackend) {
    auto t = make(true);
    // Set before the field has focus, so the request sent at the start must carry all of them.
    t->setReturnKeyLabel(ReturnKeyLabel::Search);
    t->setSoftKeyboardType(SoftKeyboardType::Email);
    t->setAutoCapitalize(AutoCapitalize::Sentence);
    t->setAutoCorrect(false);
    t->assignFocus();
    EXPECT_EQ(backend->last.returnKeyLabel, ReturnKeyLabel::Search);
    EXPECT_EQ(backend->last.keyboardType, SoftKeyboardType::Email);
    EXPECT_EQ(backend->last.autoCapitalize, AutoCapitalize::Sentence);
    EXPECT_FALSE(backend->last.autoCorrect);
    EXPECT_TRUE(backend->last.multiline);
    // Changed while the field is focused, so this one has to reach the backend without a new
    // assignFocus.
    t->setDisplayAsPassword(true);
    EXPECT_TRUE(backend->last.password);
}

TEST_F(StageTextTest, ABackendInstalledLaterTakesOverTheField) {
    auto t = make();
    t->assignFocus();
    auto next = std::make_shared<FakeBackend>();
    // Replacing the backend moves the running session: the old one is stopped and the new one
    // started with the field still focused.
    TextInputBackend::install(next);
    EXPECT_EQ(backend->calls.back(), "stop");
    EXPECT_EQ(next->calls, std::vector<std::string>{"start"});
    next->commit("moved");
    EXPECT_EQ(t->text(), "moved");
}

TEST_F(StageTextTest, DrawsTheViewportIntoABitmap) {
    auto t = make(false, {10, 20, 60, 30});
    t->setFontSize(20);
    t->setText("MMMM");
    // One column wider than the viewport; the bitmap has to match its size exactly.
    BitmapData wrong(61, 30, false);
    EXPECT_THROW(t->drawViewPortToBitmapData(wrong), ArgumentError);
    // Filled with white, so that dark pixels can come only from the drawing.
    BitmapData shot(60, 30, false, 0xFFFFFFFF);
    t->drawViewPortToBitmapData(shot);
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) dark += (shot.getPixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 20);
}

TEST_F(StageTextTest, StyleReachesTheShownField) {
    auto t = make();
    t->setFontFamily("Arial");
    t->setFontSize(18);
    t->setFontWeight(FontWeight::Bold);
    t->setFontPosture(FontPosture::Italic);
    t->setColor(0x336699);
    t->setTextAlign(TextFormatAlign::Center);
    t->setText("x");
    // Read from the inner TextField, to show that the separate style setters end up together in
    // the format used for display.
    const TextFormat f = t->textField().getTextFormat();
    EXPECT_EQ(f.font, "Arial");
    EXPECT_EQ(f.size, 18);
    EXPECT_EQ(f.bold, true);
    EXPECT_EQ(f.italic, true);
    EXPECT_EQ(f.color, 0x336699u);
    EXPECT_EQ(f.align, TextFormatAlign::Center);
}

TEST_F(StageTextTest, StageFocusChangesSendFocusEvents) {
    auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
    stage->addChild(a);
    stage->addChild(b);
    std::vector<std::string> seen;
    // The listeners sit on the stage and tell the sprites apart by the event's target, so this
    // also shows that focus events bubble.
    stage->addEventListener(Event::FOCUS_IN, [&](Event& e) { seen.push_back(e.targetAs<Sprite>() == a ? "in a" : "in b"); });
    stage->addEventListener(Event::FOCUS_OUT, [&](Event& e) { seen.push_back(e.targetAs<Sprite>() == a ? "out a" : "out b"); });
    stage->setFocus(a);
    // Focusing the sprite that already has focus sends nothing.
    stage->setFocus(a);
    stage->setFocus(b);
    // Removing the focused sprite clears the focus, and its focusOut must still reach the stage's
    // listener.
    stage->removeChild(b);
    EXPECT_EQ(seen, (std::vector<std::string>{"in a", "out a", "in b", "out b"}));
    EXPECT_EQ(stage->focus(), nullptr);
}

}  // namespace
}  // namespace rt
