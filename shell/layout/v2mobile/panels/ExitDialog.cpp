/*
 * Asks whether to quit by putting a one-line text into a two-button prompt and opening it. Named
 * parts of the layout serve as measures: the x or the height of a part becomes a padding of the
 * prompt. Once the prompt is opening, the quit handler goes on the Yes button and a resize
 * listener on the stage. That listener lives until dialog_closed arrives, so a button and a
 * background click both end it.
 */
#include "shell/layout/v2mobile/panels/ExitDialog.h"

#include <algorithm>

#include "runtime/device/Device.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "shell/layout/v2shared/containers/DialogPrompt.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kArabicGrowth = 4;

std::shared_ptr<rt::DisplayObject> question(const std::shared_ptr<rt::DisplayObjectContainer>& layout) {
    Manager& mg = Manager::getInstance();
    std::string text = mg.langText("exitconfirm");
    // Line breaks are cut out, not turned into spaces, because the field holds a single line: "A",
    // a break and "B" become "AB".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
    auto field = std::make_shared<rt::TextField>();
    field->setText(text);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    field->setSelectable(false);
    field->setMultiline(false);
    field->setTextColor(0xFFFFFF);
    auto skinText = std::dynamic_pointer_cast<rt::TextField>(skinPart(layout, "txt"));
    rt::TextFormat format = skinText ? skinText->defaultTextFormat() : field->defaultTextFormat();
    InterfaceText::applyFont(format, kArabicGrowth);
    if (InterfaceText::arabic()) field->setAutoSize(rt::TextFieldAutoSize::Right);
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    field->setX(0);
    auto content = std::make_shared<rt::Sprite>();
    content->addChild(field);
    InterfaceText::replace(field);
    return content;
}

double partX(const std::shared_ptr<rt::DisplayObjectContainer>& layout, const char* name) {
    auto part = skinPart(layout, name);
    return part ? part->x() : 0;
}

double partHeight(const std::shared_ptr<rt::DisplayObjectContainer>& layout, const char* name) {
    auto part = skinPart(layout, name);
    return part ? part->height() : 0;
}

}  // namespace

std::shared_ptr<DialogPrompt> ExitDialog::show() {
    Manager& mg = Manager::getInstance();
    auto layout = designInstance("ExitDialogLayout");
    DialogPrompt::Options options;
    options.btnArray = {DialogPrompt::YES, DialogPrompt::NO};
    options.sidePadding = partX(layout, "btnSidePadding");
    options.topPadding = partHeight(layout, "btnTopPadding");
    options.bottomPadding = partHeight(layout, "btnBottomPadding");
    options.closeOnBGClick = true;
    auto prompt = DialogPrompt::create();
    prompt->setContent(question(layout), options);
    prompt->showDialog();
    // The buttons exist only after setContent; before it getBtn would return nullptr here.
    prompt->getBtn(DialogPrompt::YES)->addEventListener(rt::MouseEvent::CLICK,
                                                        [](rt::Event&) { rt::Device::instance().exit(); });

    auto root = mg.root.lock();
    auto stage = root ? root->stage() : nullptr;
    // Without a root stage showDialog has not opened the new prompt either, so no dialog_closed
    // would come to take the resize listener off again.
    if (!stage) return prompt;
    std::weak_ptr<DialogPrompt> weak = prompt;
    // During the entrance updateSize does nothing, as the prompt has no parent yet; endEntrance
    // centres it on the stage size of that moment.
    auto resize = mg.addListener(stage, rt::Event::RESIZE, [weak](rt::Event&) {
        if (auto shown = weak.lock()) shown->updateSize();
    });
    // The id is captured by value because this handler runs long after show has returned.
    prompt->addEventListener(Dialog::DIALOG_CLOSED, [resize](rt::Event&) { Manager::getInstance().removeListener(resize); });
    return prompt;
}

}  // namespace shell
