/*
 * Reads a link box from its XML and, on a click, goes to a page or opens an address depending on
 * the action text; any other action does nothing.
 */
#include "engine/content/items/Button.h"

#include <cmath>

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/control/Controller.h"
#include "runtime/device/Device.h"
#include "runtime/input/MouseEvent.h"

namespace engine {

void Button::create(pugi::xml_node xml) {
    place(xml);
    target = text(xml, "target");
    action = text(xml, "action");
    if (auto bg = part("bg")) bg->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { clicked(); });
    fadeInLater();
}

void Button::clicked() {
    Manager& mg = *External::mg;
    if (action == "internal") {
        // The target is kept as text and converted at the click, so "12" asks the controller for
        // page 12, while text that gives no finite number is ignored.
        const double no = rt::Value::stringToNumber(target);
        // A target that is no page number leads nowhere.
        if (std::isfinite(no) && !target.empty() && mg.controller) mg.controller->gotoPage(no, false);
    } else if (action == "external") {
        rt::Device::instance().openUrl(target);
    }
}

}  // namespace engine
