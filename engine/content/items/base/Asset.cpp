/*
 * Gives page items their common ground: taking over a library clip's parts, reading numbers and
 * text from XML, placing, scaling and delayed calls. An item is constructed first and built
 * afterwards, once a shared pointer owns it, because both parenting and the guarded callbacks need
 * that owner. Building puts the parts on the item before the derived class reads its element, so
 * part lookups work there.
 */
#include "engine/content/items/base/Asset.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/Manager.h"
#include "library/Func.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"
#include "runtime/values/Value.h"

namespace engine {

Asset::Asset(const ItemContext& context, std::string_view className)
    : mc(std::make_shared<rt::Sprite>()), id(context.id), visuals_(context.visuals) {
    auto instance = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(
        Manager::getInstance().newInstance(className));
    // Also reached when the class exists but its instance is no container.
    if (!instance) throw std::runtime_error("no library class " + std::string(className));
    // A copy of the list, because addChild takes each child out of the instance while the loop
    // runs.
    const std::vector<std::shared_ptr<rt::DisplayObject>> children = instance->children();
    for (const auto& child : children) mc->addChild(child);
}

void Asset::build(pugi::xml_node xml) {
    // Not in the constructor: a child finds its parent through the parent's shared owner.
    addChild(mc);
    create(xml);
}

Asset::~Asset() { fadeTimer_.kill(); }

std::shared_ptr<rt::DisplayObject> Asset::part(std::string_view name) const { return mc->getChildByName(name); }

double Asset::number(pugi::xml_node xml, const char* path) {
    const double n = rt::Value::stringToNumber(text(xml, path));
    // A missing element, "abc" and an infinite value all give 0, so callers cannot tell them from
    // a real 0.
    return std::isfinite(n) ? n : 0;
}

std::string Asset::text(pugi::xml_node xml, const char* path) {
    pugi::xml_node node = xml.first_element_by_path(path);
    if (!node) return "";
    std::string t = node.text().get();
    const auto first = t.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For two spaces, "12" and a line break, first is 2 and the last position is 3, so 3 - 2 + 1 =
    // 2 characters remain.
    return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

void Asset::place(pugi::xml_node xml) {
    setX(number(xml, "region/x"));
    setY(number(xml, "region/y"));
    regionWidth_ = number(xml, "region/width");
    regionHeight_ = number(xml, "region/height");
    if (auto bg = part("bg")) {
        bg->setX(0);
        bg->setY(0);
        bg->setWidth(regionWidth_);
        bg->setHeight(regionHeight_);
    }
}

std::optional<double> Asset::screenScale(const rt::DisplayObject& object, const rt::DisplayObject* top) {
    auto stage = object.stage();
    if (!top) top = stage.get();
    if (!top) return std::nullopt;
    const auto scale = lib::Func::relScale(object, top);
    // A scale of 0 has no inverse. Otherwise a product of 0.5 gives 2, which cancels the
    // shrinking.
    if (!scale || *scale == 0 || !std::isfinite(*scale)) return std::nullopt;
    return 1 / *scale;
}

std::optional<double> Asset::showAtOwnSize(rt::DisplayObject& control, const rt::DisplayObject* top) {
    // The control's own scale is part of the product, so it is reset first. Under a parent at 0.5,
    // a control left at 2 would measure 1 and end up at half its size.
    control.setScaleX(1);
    control.setScaleY(1);
    const auto scale = screenScale(control, top);
    if (scale) {
        control.setScaleX(*scale);
        control.setScaleY(*scale);
    }
    return scale;
}

std::function<void()> Asset::whileAlive(std::function<void(Asset&)> call) {
    // Needs a shared owner, so it cannot be used in a constructor. The locked pointer keeps the
    // item alive until the call returns.
    std::weak_ptr<rt::DisplayObject> weak = sharedObject();
    return [weak, call = std::move(call)] {
        if (auto self = weak.lock()) call(static_cast<Asset&>(*self));
    };
}

void Asset::fadeInLater() {
    setAlpha(0);
    fadeTimer_ = zentrik::TimeOut(800, whileAlive([](Asset& self) {
                                      rt::Tween::to(self.sharedObject(), 0.5, {.values = {{"alpha", 1}}});
                                  }));
}

}  // namespace engine
