/*
 * Shows one shared wait box over a veil that covers the stage. The pair lives in a function-local
 * static, and an empty dialog pointer there means that nothing is built. show builds on demand,
 * adds both to the stage and then sizes them; hide only detaches them, so the next show reuses the
 * same objects, while reset also lets them go.
 */
#include "shell/layout/v2shared/panels/WaitPanel.h"

#include <cmath>

#include "library/Func.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/Screen.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kVeilAlpha = 0.3;
constexpr double kArabicGrowth = 10;
constexpr double kTextGap = 10;

struct Parts {
    std::shared_ptr<rt::DisplayObjectContainer> dialog;
    std::shared_ptr<rt::DisplayObject> maskMC;
};

Parts& parts() {
    static Parts instance;
    return instance;
}

std::shared_ptr<rt::Stage> stage() {
    auto root = Manager::getInstance().root.lock();
    return root ? root->stage() : nullptr;
}

// Positions follow the rendered text, whose width depends on the language. With a background 200
// wide and an icon 30 wide at x 15, the text starts at 15 + 30 + 10 = 55; right to left, the icon
// mirrors to 200 - 15 - 30 = 155 and a text 100 wide starts at 45.
void placeText(const std::shared_ptr<rt::DisplayObjectContainer>& box) {
    auto field = std::dynamic_pointer_cast<rt::TextField>(skinPart(box, "txt"));
    auto bg = skinPart(box, "bg");
    auto icon = skinPart(box, "clockIcon");
    if (!field || !bg) return;
    field->setText(Manager::getInstance().langText("pleasewait"));
    field->setSelectable(false);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    rt::TextFormat format = field->defaultTextFormat();
    format.align = rt::TextFormatAlign::Left;
    InterfaceText::applyFont(format, kArabicGrowth);
    if (InterfaceText::arabic()) {
        field->setAutoSize(rt::TextFieldAutoSize::Right);
        format.align = rt::TextFormatAlign::Right;
    }
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    auto text = InterfaceText::replace(field);
    text->setY(std::floor((bg->height() - text->height()) / 2) - 5);
    if (!icon) return;
    const Manager& mg = Manager::getInstance();
    if (mg.ui && mg.ui->isRtl()) {
        icon->setX(bg->width() - icon->x() - icon->width());
        text->setX(icon->x() - text->width() - kTextGap);
    } else {
        text->setX(icon->x() + icon->width() + kTextGap);
    }
}

}  // namespace

void WaitPanel::build() {
    auto box = designInstance("WaitPanel");
    placeText(box);
    // The bitmap is taken after the text is placed, since it pictures the box as it stands.
    lib::Func::convertToBitmap(box, false);
    auto veil = lib::Func::newSquare();
    veil->setAlpha(kVeilAlpha);
    for (const char* type : {rt::MouseEvent::MOUSE_DOWN, rt::MouseEvent::CLICK})
        veil->addEventListener(type, [](rt::Event& e) { e.stopPropagation(); });
    parts() = {box, veil};
}

void WaitPanel::show() {
    auto on = stage();
    if (!on) return;
    if (!parts().dialog) build();
    // The veil goes first, so the box is drawn above it and stays undimmed.
    on->addChild(parts().maskMC);
    on->addChild(parts().dialog);
    updateSize();
}

void WaitPanel::hide() {
    for (const std::shared_ptr<rt::DisplayObject>& part : {parts().maskMC, std::shared_ptr<rt::DisplayObject>(parts().dialog)}) {
        if (!part) continue;
        if (auto parent = part->parent()) parent->removeChild(part);
    }
}

bool WaitPanel::shown() { return parts().dialog && parts().dialog->stage(); }

void WaitPanel::updateSize() {
    auto on = stage();
    if (!parts().dialog || !on) return;
    // Flooring keeps the box on whole pixels: 801 against 300 gives 250, not 250.5.
    parts().dialog->setX(std::floor((on->stageWidth() - parts().dialog->width()) / 2));
    parts().dialog->setY(std::floor((on->stageHeight() - parts().dialog->height()) / 2));
    parts().maskMC->setWidth(on->stageWidth());
    parts().maskMC->setHeight(on->stageHeight());
}

void WaitPanel::reset() {
    // hide needs the pointers to detach the parts, so they are cleared after it.
    hide();
    parts() = {};
}

}  // namespace shell
