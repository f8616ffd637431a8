/*
 * Draws a clickable box with a play sign and a label, and on a click hands its address to the
 * device to open. The factory adds the label and draws at 320 by 240; a later resize redraws the
 * box and reports it as ready. A refused address is logged and reported by an event as well as by
 * the return value.
 */
#include "engine/content/items/VideoServicePlayer.h"

#include "engine/Manager.h"
#include "runtime/device/Device.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"

namespace engine {

VideoServicePlayer::VideoServicePlayer(std::string address)
    : address_(std::move(address)), label_(std::make_shared<rt::TextField>()) {
    rt::TextFormat format;
    format.font = "DejaVu Sans";
    format.size = 12;
    format.color = 0xFFFFFF;
    format.align = rt::TextFormatAlign::Center;
    label_->setDefaultTextFormat(format);
    label_->setWordWrap(true);
    label_->setMultiline(true);
    label_->setSelectable(false);
    // The label is no mouse target, so that a click on the text counts as one on the box.
    label_->setMouseEnabled(false);
    label_->setText("Open the video in the browser");
    setButtonMode(true);
    addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { open(); });
}

std::shared_ptr<VideoServicePlayer> VideoServicePlayer::make(std::string address) {
    auto player = std::make_shared<VideoServicePlayer>(std::move(address));
    player->addChild(player->label_);
    player->draw(320, 240);
    return player;
}

bool VideoServicePlayer::ready() const { return stage() != nullptr; }

void VideoServicePlayer::setSize(double width, double height) {
    draw(width, height);
    // Sent on each call and after the drawing, so a listener finds the new size in place.
    dispatchEvent(rt::Event(ON_READY));
}

bool VideoServicePlayer::open() {
    if (rt::Device::instance().openUrl(address_)) return true;
    Manager::getInstance().log("video: " + address_ + ": " + rt::Device::urlRefusal(address_));
    dispatchEvent(rt::Event(ON_ERROR));
    return false;
}

void VideoServicePlayer::draw(double width, double height) {
    rt::Graphics& g = graphics();
    g.clear();
    g.beginFill(0x101418, 1);
    g.drawRect(0, 0, width, height);
    g.endFill();
    // At 320 by 240 the circle's centre is (160, 108) and the label starts at 108 + 22 + 6 = 136.
    const double cx = width / 2, cy = height / 2 - 12, r = 22;
    g.beginFill(0xD9534F, 1);
    g.drawCircle(cx, cy, r);
    g.endFill();
    g.beginFill(0xFFFFFF, 1);
    g.moveTo(cx - 7, cy - 11);
    g.lineTo(cx + 11, cy);
    g.lineTo(cx - 7, cy + 11);
    g.lineTo(cx - 7, cy - 11);
    g.endFill();
    label_->setWidth(width - 8);
    label_->setHeight(36);
    label_->setX(4);
    label_->setY(cy + r + 6);
}

}  // namespace engine
