#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/events/EventDispatcher.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/time/Scheduler.h"
#include "runtime/text/CharacterRestriction.h"
#include "runtime/text/SoftKeyboardEvent.h"
#include "runtime/text/TextEditModel.h"
#include "runtime/text/TextFormat.h"
#include "runtime/text/TextInputClient.h"
#include "runtime/text/TextInputRequest.h"

namespace rt {

class BitmapData;
class DisplayObject;
class KeyboardEvent;
class MouseEvent;
class Shape;
class Sprite;
class Stage;
class TextField;

enum class FontWeight { Normal, Bold };
enum class FontPosture { Normal, Italic };

// The platform's native text input: a one-line or multi-line field that is drawn over the whole display
// list at a viewport rectangle in stage coordinates, with the device keyboard.
//
// It is no display object. While attached to a stage it keeps a view of its own as the stage's topmost
// child (raised again whenever something else is added to the stage): a sprite at the viewport, clipped
// to it, that holds a TextField showing the text, the selection and a blinking caret, scrolled so that
// the caret stays in view. The view's TextField holds the stage's focus while this field has it, so the
// InputRouter brings it the keys; typed text comes from the TextInputBackend in use. A press on the
// view gives the field the focus and puts the caret under the pointer.
//
// Events, all sent to this object:
// - "focusIn", "softKeyboardActivating", "softKeyboardActivate" when it gains the focus, and "focusOut",
//   "softKeyboardDeactivate" when it loses it. While it has the focus the stage's softKeyboardRect is
//   the backend's keyboard area (set before "softKeyboardActivate", cleared before "softKeyboardDeactivate").
// - "keyDown" and "keyUp" (KeyboardEvent) for the keys pressed while it has the focus. Preventing the
//   default of a keyDown stops what the key does here. Only the device keys (Back, Menu, Search) go
//   on to the stage.
// - "change" after the user changed the text (not after setText).
//
// Editing, where the text is editable: typed text replaces the selection; Backspace and Delete remove
// the selection or one code point; Enter starts a new line in a multi-line field and types nothing in
// a one-line field (which also drops line breaks from typed text). maxChars and restrict apply to typed
// text only. Left and Right move one code point in the direction they point (Shift extends the
// selection), Home and End go to the ends of the line, Up and Down to the line above or below.
// Indices are UTF-16 code units.
class StageText : public EventDispatcher, private TextInputClient {
public:
    static constexpr double kCaretBlinkMs = 500;
    static constexpr double kCaretWidth = 1;
    static constexpr uint32_t kSelectionColor = 0xB4D5FE;

    explicit StageText(bool multiline = false);
    ~StageText() override;
    StageText(const StageText&) = delete;
    StageText& operator=(const StageText&) = delete;

    bool multiline() const { return multiline_; }

    // --- text and selection
    const std::string& text() const { return model_.text(); }
    // Invalid UTF-8 becomes U+FFFD; the caret goes to the end.
    void setText(std::string_view utf8);
    int selectionAnchorIndex() const { return model_.anchor(); }
    int selectionActiveIndex() const { return model_.active(); }
    // Indices are clamped to the text (0, 9999 selects everything).
    void selectRange(int anchorIndex, int activeIndex);

    // --- placement
    std::shared_ptr<Stage> stage() const { return stage_.lock(); }
    // Attaches the field to a stage (nullptr: detaches it; the focus goes). Nothing after dispose().
    void setStage(const std::shared_ptr<Stage>& stage);
    const Rectangle& viewPort() const { return request_.area; }
    // ArgumentError for a negative or non-finite size or position.
    void setViewPort(const Rectangle& r);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    // Detaches the field for good.
    void dispose();
    bool disposed() const { return disposed_; }
    // Draws what the viewport shows, without the caret, into a bitmap of the viewport's size (rounded);
    // ArgumentError for a bitmap of another size.
    void drawViewPortToBitmapData(BitmapData& bitmap);

    // --- focus
    // Gives the field the stage's focus, which opens the device keyboard; nothing while detached.
    void assignFocus();
    bool hasFocus() const { return focused_; }

    // --- look
    const std::string& fontFamily() const { return fontFamily_; }
    void setFontFamily(std::string family);
    double fontSize() const { return fontSize_; }
    void setFontSize(double px);
    FontWeight fontWeight() const { return fontWeight_; }
    void setFontWeight(FontWeight w);
    FontPosture fontPosture() const { return fontPosture_; }
    void setFontPosture(FontPosture p);
    uint32_t color() const { return color_; }
    void setColor(uint32_t rgb);
    TextFormatAlign textAlign() const { return textAlign_; }
    void setTextAlign(TextFormatAlign a);
    bool displayAsPassword() const { return request_.password; }
    void setDisplayAsPassword(bool v);

    // --- input rules
    bool editable() const { return editable_; }
    void setEditable(bool v);
    // 0: no limit. Text already longer stays as it is.
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n);
    // The characters typed text may hold (CharacterRestriction's pattern); nothing: every character.
    std::optional<std::string> restrict() const;
    void setRestrict(std::optional<std::string> pattern);

    // --- what the device keyboard is asked for
    bool autoCorrect() const { return request_.autoCorrect; }
    void setAutoCorrect(bool v);
    AutoCapitalize autoCapitalize() const { return request_.autoCapitalize; }
    void setAutoCapitalize(AutoCapitalize a);
    ReturnKeyLabel returnKeyLabel() const { return request_.returnKeyLabel; }
    void setReturnKeyLabel(ReturnKeyLabel l);
    SoftKeyboardType softKeyboardType() const { return request_.keyboardType; }
    void setSoftKeyboardType(SoftKeyboardType t);
    // A language tag ("en", "ar-EG"); a right-to-left language sets the text right to left.
    const std::string& locale() const { return request_.locale; }
    void setLocale(std::string locale);

    // --- the drawing, for tests and the host
    std::shared_ptr<DisplayObject> view() const;
    const TextField& textField() const { return *field_; }
    // The caret in stage coordinates (zero width), also while it is not shown.
    Rectangle caretBounds() const;

private:
    struct Listener {
        std::weak_ptr<EventDispatcher> target;
        ListenerId id;
    };

    void commitText(std::string_view utf8) override;
    void composeText(std::string_view utf8) override;

    void listen(std::vector<Listener>& into, const std::shared_ptr<EventDispatcher>& target, const char* type,
                EventDispatcher::Listener fn);
    static void unlisten(std::vector<Listener>& listeners);
    void raiseView(const Event& e);

    void gainFocus();
    void loseFocus();
    void showKeyboard();
    void requestChanged();
    void onKey(KeyboardEvent& e);
    void handleKey(uint32_t keyCode, bool shift);
    void moveAlongLine(int direction, bool shift);
    void moveAcrossLines(int direction, bool shift);
    void onPress(MouseEvent& e);
    void edited(bool changed);

    std::string shownText() const;
    int shownCaret() const;
    void refresh();
    void layoutField();
    void updateCaret();
    void scrollTo(const Rectangle& caret);
    void drawSelection();
    void restartBlink();
    void stopBlink();

    const bool multiline_;
    TextEditModel model_;
    std::string composing_;
    std::weak_ptr<Stage> stage_;
    bool visible_ = true;
    bool disposed_ = false;
    bool focused_ = false;
    SoftKeyboardTrigger trigger_ = SoftKeyboardTrigger::ContentTriggered;

    std::string fontFamily_;
    double fontSize_ = 12;
    FontWeight fontWeight_ = FontWeight::Normal;
    FontPosture fontPosture_ = FontPosture::Normal;
    uint32_t color_ = 0x000000;
    TextFormatAlign textAlign_ = TextFormatAlign::Start;
    bool editable_ = true;
    int maxChars_ = 0;
    std::optional<CharacterRestriction> restrict_;
    TextInputRequest request_;

    std::shared_ptr<Sprite> view_;
    std::shared_ptr<Shape> clip_;
    std::shared_ptr<Sprite> content_;
    std::shared_ptr<Shape> selection_;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Shape> caret_;
    std::vector<Listener> ownListeners_, stageListeners_;
    TimerId blink_ = 0;
};

}  // namespace rt
