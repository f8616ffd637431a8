/*
 * Moves the children of a skin button into this one, writes the caption and fits the background
 * around it. The order matters: text and format come first, because the auto-sized field is
 * measured to size the background, and the background is then measured to centre the field. The
 * field is swapped for its drawn picture last, when nothing more has to be read from it.
 */
#include "shell/layout/v2shared/containers/Btn.h"

#include <stdexcept>

#include "runtime/text/TextField.h"
#include "shell/Manager.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kCaptionSize = 18;
constexpr double kArabicGrowth = 5;
constexpr double kSidePadding = 15;
constexpr double kTopPadding = 5;

// Zero stands for "not given", so a padding of exactly 0 cannot be asked for.
double orDefault(double value, double fallback) { return value != 0 ? value : fallback; }

}  // namespace

std::shared_ptr<Btn> Btn::create(const std::string& caption) { return create(caption, Options{}); }

std::shared_ptr<Btn> Btn::create(const std::string& caption, const Options& options) {
    auto button = std::make_shared<Btn>();
    button->build(caption, options);
    return button;
}

void Btn::build(const std::string& caption, const Options& options) {
    // Adding a child here takes it out of the skin, so the loop below ends, and taking index 0
    // each time keeps the stacking order.
    auto skin = designInstance("Btn");
    while (skin->numChildren() > 0) addChild(skin->getChildAt(0));
    bg = getChildByName("bg");
    auto field = std::dynamic_pointer_cast<rt::TextField>(getChildByName("txt"));
    if (!bg || !field) throw std::runtime_error("the design skin's Btn needs the children txt and bg");

    field->setText(caption);
    field->setSelectable(false);
    field->setMultiline(false);
    field->setWordWrap(false);
    field->setMouseEnabled(false);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    rt::TextFormat format = field->defaultTextFormat();
    format.size = kCaptionSize;
    format.bold = true;
    InterfaceText::applyFont(format, kArabicGrowth);
    if (InterfaceText::arabic()) {
        field->setAutoSize(rt::TextFieldAutoSize::Right);
        // A caption that is itself a language key shows its text.
        field->setText(Manager::getInstance().langText(caption));
    }
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);

    // A caption 80 wide with default padding gives 80 + 2 * 15 = 110; a given width of 150 is used
    // as it is, however long the caption.
    bg->setWidth(orDefault(options.width, field->width() + 2 * orDefault(options.sidePadding, kSidePadding)));
    bg->setHeight(orDefault(options.height, field->height() + 2 * orDefault(options.topPadding, kTopPadding)));
    field->setX((bg->width() - field->width()) / 2);
    field->setY((bg->height() - field->textHeight()) / 2);
    txt = InterfaceText::replace(field);
}

}  // namespace shell
