/*
 * Asks the user for a line of text by laying a native text field over a white box drawn in the
 * dialog's content. setContent builds the label, box and buttons and belongs before showing;
 * DIALOG_SHOWN then creates the native field and DIALOG_CLOSED removes it. The text is kept in
 * text_, refreshed from the field while it exists, so owners can still read it after the dialog
 * has closed. They learn the outcome from TEXT_ENTERED or CANCELED.
 */
#include "shell/layout/v2mobile/containers/InputPrompt.h"

#include <cmath>

#include "library/Func.h"
#include "library/Zentrik/UI/NativeText/NativeText.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/Manager.h"
#include "shell/Screen.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr unsigned kInputLines = 4;
// Taken off the left and right sides of the box, not its top or bottom.
constexpr double kInputInset = 5;
constexpr double kArabicGrowth = 4;
// A keyboard whose top lies this far below the box, or further, leaves the prompt where it is.
constexpr double kKeyboardClearance = 70;
constexpr uint32_t kEnter = 13;

}  // namespace

// listen needs a shared pointer to the prompt, so it runs after make_shared and not in the
// constructor.
std::shared_ptr<InputPrompt> InputPrompt::create() {
    auto prompt = std::make_shared<InputPrompt>(Made{});
    prompt->attach();
    prompt->listen();
    return prompt;
}

InputPrompt::InputPrompt(Made made) : DialogPrompt(made), inputLayout_(designInstance("InputLayout")) {}

void InputPrompt::listen() {
    // Its own handlers come first, before those of its owners.
    std::weak_ptr<InputPrompt> weak = std::static_pointer_cast<InputPrompt>(sharedObject());
    // The prompt holds these listeners itself, so capturing a shared pointer would keep it alive
    // for good.
    addEventListener(DIALOG_SHOWN, [weak](rt::Event&) {
        if (auto self = weak.lock()) self->dialogShown();
    });
    addEventListener(DIALOG_CLOSED, [weak](rt::Event&) {
        if (auto self = weak.lock()) self->dialogClosed();
    });
}

void InputPrompt::setContent(const std::string& label, const Options& options) {
    Options shown = options;
    // Arabic reverses the button order; the handlers below find the buttons by name and do not
    // depend on it.
    shown.btnArray = InterfaceText::arabic() ? std::vector<std::string>{CANCEL, OK} : std::vector<std::string>{OK, CANCEL};
    text_ = options.defaultText;

    auto field = std::make_shared<rt::TextField>();
    field->setText(label);
    field->setSelectable(false);
    field->setMultiline(false);
    field->setWordWrap(false);
    field->setMouseEnabled(false);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    field->setTextColor(options.color.value_or(0xFFFFFF));
    auto skinText = std::dynamic_pointer_cast<rt::TextField>(skinPart(inputLayout_, "txt"));
    // Without a "txt" text field in the skin, the new field's own format is the base.
    rt::TextFormat format = skinText ? skinText->defaultTextFormat() : field->defaultTextFormat();
    format.align = rt::TextFormatAlign::Center;
    InterfaceText::applyFont(format, kArabicGrowth);
    if (InterfaceText::arabic()) field->setAutoSize(rt::TextFieldAutoSize::Right);
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);

    auto content = std::make_shared<rt::Sprite>();
    content->addChild(field);
    auto labelImage = InterfaceText::replace(field);
    inputField_ = lib::Func::newSquare(rt::ValueObject{{"fillColor", 0xFFFFFF}});
    inputField_->setWidth(options.width != 0 ? options.width : kBoxWidth);
    inputField_->setHeight(kBoxHeight);
    inputField_->setY(labelImage->y() + labelImage->height());
    content->addChild(inputField_);
    // Lines up the right edges: a box at x 0 and 300 wide with a label 120 wide puts the label at
    // 180.
    if (InterfaceText::arabic()) labelImage->setX(inputField_->x() + inputField_->width() - labelImage->width());

    // The message options' width is the input box's here, not a text width.
    shown.width = 0;
    DialogPrompt::setContent(content, shown);
    std::weak_ptr<InputPrompt> weak = std::static_pointer_cast<InputPrompt>(sharedObject());
    // Only the pointer `type` is captured, so the string must outlive the listener, as a constant
    // does.
    auto send = [weak](const char* type) {
        return [weak, type](rt::Event&) {
            if (auto self = weak.lock()) self->dispatchEvent(rt::Event(type));
        };
    };
    getBtn(OK)->addEventListener(rt::MouseEvent::CLICK, send(TEXT_ENTERED));
    getBtn(CANCEL)->addEventListener(rt::MouseEvent::CLICK, send(CANCELED));
}

// Reads the live field while there is one, else the last stored text, which is the default text
// before the first showing.
std::string InputPrompt::text() {
    if (stxt_) text_ = stxt_->text();
    return text_;
}

void InputPrompt::dialogShown() {
    stxt_ = std::make_shared<zentrik::NativeText>(kInputLines);
    std::weak_ptr<InputPrompt> weak = std::static_pointer_cast<InputPrompt>(sharedObject());
    stxt_->on<rt::KeyboardEvent>(rt::KeyboardEvent::KEY_UP, [weak](rt::KeyboardEvent& key) {
        if (auto self = weak.lock()) self->keyReleased(key.keyCode());
    });
    for (const char* type : {"softKeyboardActivate", "softKeyboardDeactivate"})
        stxt_->addEventListener(type, [weak](rt::Event&) {
            if (auto self = weak.lock()) self->keyboardChanged();
        });
    stxt_->setReturnKeyLabel(rt::ReturnKeyLabel::Done);
    stxt_->setAutoCorrect(true);
    stxt_->setBorderThickness(0);
    if (auto skinInput = std::dynamic_pointer_cast<rt::TextField>(skinPart(inputLayout_, "inputTxt"))) {
        // Only the properties the skin's format sets replace the native field's own.
        const rt::TextFormat& format = skinInput->defaultTextFormat();
        if (format.size) stxt_->setFontSize(*format.size);
        if (format.font) stxt_->setFontFamily(*format.font);
        if (format.color) stxt_->setColor(*format.color);
    }
    // On a repeated showing this is the text left from the last one, unless setContent has run
    // again.
    stxt_->setText(text_);
    if (InterfaceText::arabic()) stxt_->setTextAlign(rt::TextFormatAlign::Right);
    placeInput();
    addChild(stxt_);
    stxt_->assignFocus();
    // Selects the whole text, up to 9999 characters, so that typing replaces it.
    stxt_->selectRange(0, 9999);
    frameListener_ = addEventListener(rt::Event::ENTER_FRAME, [weak](rt::Event&) {
        if (auto self = weak.lock(); self && self->stxt_) self->text_ = self->stxt_->text();
    });
}

// The last text is read before the field is dropped. A second close finds no field and returns
// early.
void InputPrompt::dialogClosed() {
    if (frameListener_) removeEventListener(frameListener_);
    frameListener_ = 0;
    if (!stxt_) return;
    text_ = stxt_->text();
    if (auto parent = stxt_->parent()) parent->removeChild(stxt_);
    stxt_.reset();
}

void InputPrompt::placeInput() {
    if (!stxt_ || !inputField_) return;
    const rt::Point topLeft = inputField_->localToGlobal({0, 0});
    // width() and height() include the box's own scale, but localToGlobal expects unscaled
    // coordinates: a width of 300 at scaleX 1.5 is local x 200.
    const rt::Point bottomRight =
        inputField_->localToGlobal({inputField_->width() / inputField_->scaleX(), inputField_->height() / inputField_->scaleY()});
    // With box corners at x 100 and 400, the field starts at 105 and is 290 wide.
    stxt_->setX(topLeft.x + kInputInset);
    stxt_->setY(topLeft.y);
    stxt_->setWidth(bottomRight.x - topLeft.x - 2 * kInputInset);
    stxt_->setHeight(bottomRight.y - topLeft.y);
}

// The base layout can move the box, so the field is placed after it.
void InputPrompt::updateSize() {
    DialogPrompt::updateSize();
    placeInput();
}

// Centres the prompt above a keyboard that comes too close. With the box bottom at 400 the limit
// is 470: a keyboard top at 350 moves a prompt whose background is 250 high to y 50, while one at
// 470 does not. A top of 0 counts as no keyboard. The limit is measured before the screen's layout
// pass, which may shift the box.
void InputPrompt::keyboardChanged() {
    auto on = stage();
    if (!on || !inputField_) return;
    const rt::Rectangle keyboard = on->softKeyboardRect();
    const double boxBottom = inputField_->localToGlobal({0, inputField_->height() / inputField_->scaleY()}).y;
    const double clearance = boxBottom + kKeyboardClearance;
    if (auto screen = mg.ui) screen->updateSize();
    if (keyboard.y != 0 && keyboard.y < clearance) {
        setY(std::floor((keyboard.y - bg->height()) / 2));
        placeInput();
    }
}

// Any key refreshes text_; Enter also hides the dialog before sending TEXT_ENTERED, so the text is
// stored first.
void InputPrompt::keyReleased(uint32_t keyCode) {
    if (stxt_) text_ = stxt_->text();
    if (keyCode != kEnter) return;
    if (auto on = stage()) on->setFocus(nullptr);
    hideDialog();
    dispatchEvent(rt::Event(TEXT_ENTERED));
}

}  // namespace shell
