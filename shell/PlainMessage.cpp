/*
 * Builds a text field and a rounded box around it from plain display objects, then adds the box as
 * the root's last child. The box carries a fixed name, by which the next call finds and removes
 * it.
 */
#include "shell/PlainMessage.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextFormat.h"

namespace shell {

namespace {

constexpr double kPadding = 24;
constexpr double kTextWidth = 520;

}  // namespace

void PlainMessage::show(rt::DisplayObjectContainer& root, const std::string& text) {
    if (auto old = root.getChildByName(kName)) root.removeChild(old);
    auto field = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 18;
    format.color = 0xFFFFFF;
    format.align = rt::TextFormatAlign::Center;
    field->setDefaultTextFormat(format);
    field->setMultiline(true);
    field->setWordWrap(true);
    field->setWidth(kTextWidth);
    field->setAutoSize(rt::TextFieldAutoSize::Center);
    field->setText(text);
    field->setSelectable(false);
    field->setX(kPadding);
    field->setY(kPadding);

    auto box = std::make_shared<rt::Sprite>();
    box->setName(kName);
    // The height is read after the text is set, since the field sizes itself to its wrapped lines.
    // The width is fixed at 520 + 2 * 24 = 568.
    const double w = kTextWidth + 2 * kPadding, h = field->height() + 2 * kPadding;
    box->graphics().lineStyle(1, 0x6A7480);
    box->graphics().beginFill(0x1E2A36);
    box->graphics().drawRoundRect(0, 0, w, h, 12);
    box->graphics().endFill();
    box->addChild(field);
    if (auto stage = root.stage()) {
        // On a stage 1024 wide the box starts at (1024 - 568) / 2 = 228; on one 320 wide the
        // result would be -124, so it is held at 0 and the text's start stays in view.
        box->setX(std::max(0.0, std::floor((stage->stageWidth() - w) / 2)));
        box->setY(std::max(0.0, std::floor((stage->stageHeight() - h) / 2)));
    }
    root.addChild(box);
}

}  // namespace shell
