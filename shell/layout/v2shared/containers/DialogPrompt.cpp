/*
 * Adds a row of buttons under a dialog's content and widens the box when the row needs more room.
 * Text is first made into a display block, so both kinds of content take the same path through
 * Dialog::setContent and then addButtonRow. The base call has to come first, because the row is
 * placed by the content's position and visible size and joins the holder made there. The show
 * functions run create, setContent and showDialog in that order, and each button leads back to
 * hideDialog.
 */
#include "shell/layout/v2shared/containers/DialogPrompt.h"

#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/Manager.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kTextWidth = 400;
constexpr double kArabicGrowth = 6;
constexpr double kWideRowPadding = 15;

double partHeight(const std::shared_ptr<rt::DisplayObjectContainer>& layout, const char* name) {
    auto part = skinPart(layout, name);
    return part ? part->height() : 0;
}

}  // namespace

DialogPrompt::Options DialogPrompt::defaults() {
    Options options;
    options.btnArray = {OK};
    options.sidePadding = 10;
    options.topPadding = 5;
    options.bottomPadding = 5;
    options.closeOnBGClick = true;
    return options;
}

// A value that is not an object gives the plain defaults; otherwise only the keys present replace
// them.
DialogPrompt::Options DialogPrompt::fromValue(const rt::Value& given) {
    Options options = defaults();
    if (!given.isObject()) return options;
    auto number = [&](const char* key, double& into) {
        if (given.has(key)) into = given.get(key).toNumber();
    };
    auto flag = [&](const char* key, bool& into) {
        if (given.has(key)) into = given.get(key).toBoolean();
    };
    number("sidePadding", options.sidePadding);
    number("topPadding", options.topPadding);
    number("bottomPadding", options.bottomPadding);
    number("maxHeight", options.maxHeight);
    number("maxWidth", options.maxWidth);
    number("width", options.width);
    flag("noMask", options.noMask);
    flag("noScroll", options.noScroll);
    flag("closeOnBGClick", options.closeOnBGClick);
    flag("noDarkBG", options.noDarkBG);
    flag("langConvert", options.langConvert);
    // Set only when given, so that black (0) differs from no colour, which leaves the skin's.
    if (given.has("color")) options.color = static_cast<uint32_t>(given.get("color").toInteger(0));
    if (given.get("btnArray").isArray()) {
        // The given list replaces the default OK button instead of adding to it; an empty list
        // gives a prompt without buttons.
        options.btnArray.clear();
        for (const rt::Value& id : *given.get("btnArray").arrayRef()) options.btnArray.push_back(id.toString());
    }
    return options;
}

std::shared_ptr<DialogPrompt> DialogPrompt::show(const std::string& text, Options options) {
    auto prompt = create();
    prompt->setContent(options.langConvert ? Manager::getInstance().langText(text) : text, options);
    prompt->showDialog();
    return prompt;
}

std::shared_ptr<DialogPrompt> DialogPrompt::show(std::shared_ptr<rt::DisplayObject> content, Options options) {
    auto prompt = create();
    prompt->setContent(std::move(content), options);
    prompt->showDialog();
    return prompt;
}

std::shared_ptr<DialogPrompt> DialogPrompt::create() {
    auto prompt = std::make_shared<DialogPrompt>(Made{});
    prompt->attach();
    return prompt;
}

DialogPrompt::DialogPrompt(Made made) : Dialog(made), dialogLayout(designInstance("DialogLayout")) {}

std::shared_ptr<rt::DisplayObject> DialogPrompt::textBlock(const std::string& text, const Options& options) const {
    auto field = std::make_shared<rt::TextField>();
    field->setSelectable(false);
    field->setMouseEnabled(false);
    field->setMultiline(false);
    // With wrapping on, the width stays as set below and auto-sizing changes the height, so a long
    // message grows downwards.
    field->setWordWrap(true);
    field->setWidth(options.width != 0 ? options.width : kTextWidth);
    field->setAutoSize(rt::TextFieldAutoSize::Center);
    auto skinText = std::dynamic_pointer_cast<rt::TextField>(skinPart(dialogLayout, "txt"));
    rt::TextFormat format = skinText ? skinText->defaultTextFormat() : field->defaultTextFormat();
    if (options.color) format.color = *options.color;
    format.align = rt::TextFormatAlign::Center;
    InterfaceText::applyFont(format, kArabicGrowth);
    // The text goes in before setTextFormat, which formats the characters already there.
    field->setText(text);
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    auto block = std::make_shared<rt::Sprite>();
    block->addChild(InterfaceText::render(field));
    return block;
}

void DialogPrompt::setContent(const std::string& text, const Options& options) {
    setContent(textBlock(text, options), options);
}

void DialogPrompt::setContent(std::shared_ptr<rt::DisplayObject> content, const Options& options) {
    Dialog::setContent(std::move(content), options);
    addButtonRow(options);
}

void DialogPrompt::addButtonRow(const Options& options) {
    // Forgets the buttons of an earlier content. If an id occurs twice in the list, both buttons
    // are shown and getBtn returns the later one.
    buttons_.clear();
    auto row = std::make_shared<rt::Sprite>();
    std::weak_ptr<DialogPrompt> weak = std::static_pointer_cast<DialogPrompt>(sharedObject());
    double x = 0;
    for (const std::string& id : options.btnArray) {
        auto button = Btn::create(mg.langText(id), Btn::Options{.width = kButtonWidth});
        // The prompt owns its buttons, so their listeners hold it weakly to avoid a cycle.
        button->addEventListener(rt::MouseEvent::CLICK, [weak](rt::Event&) {
            if (auto self = weak.lock()) self->hideDialog();
        });
        button->setX(x);
        row->addChild(button);
        buttons_[id] = button;
        // Buttons 150 wide start at 0, 155 and 310. The gap after the last one holds nothing and
        // does not count in the row's width.
        x += button->width() + kButtonGap;
    }
    const auto& shown = content();
    const double rowWidth = row->width();
    // A row wider than the content sets the box width, and the content is centred over it. With a
    // row of 305, content of 200 and side 10, the content moves to 10 + 105 / 2 = 62.5 and the box
    // becomes 325 wide.
    if (rowWidth > getContentWidth()) {
        const double side = options.sidePadding != 0 ? options.sidePadding : kWideRowPadding;
        row->setX(side);
        const double contentX = side + (rowWidth - getContentWidth()) / 2;
        // The clip moves with the content, so it keeps showing it.
        if (contentMask) contentMask->setX(contentMask->x() + contentX - shown->x());
        // Comes after the mask's move, which needs the content's old x: going from 10 to 62.5
        // shifts the mask by 52.5.
        shown->setX(contentX);
        bg->setWidth(rowWidth + 2 * side);
    } else {
        // Content 400 wide at x 10 puts a row of 305 at 10 + 95 / 2 = 57.5; the box keeps its
        // width.
        row->setX(shown->x() + (getContentWidth() - rowWidth) / 2);
    }
    // Uses the visible height, so the row sits under the clip even when the content is taller.
    row->setY(shown->y() + getContentHeight() + partHeight(dialogLayout, "btnTopPadding"));
    mc->addChild(row);
    // Replaces the height set by Dialog::setContent, as the box now has to end below the row.
    bg->setHeight(row->y() + row->height() + partHeight(dialogLayout, "btnBottomPadding"));
}

std::shared_ptr<Btn> DialogPrompt::getBtn(const std::string& id) const {
    auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

}  // namespace shell
