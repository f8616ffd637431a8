/*
 * Puts the book container in the root once, then passes size changes through the manager's params
 * to the controller.
 */
#include "engine/control/GUI.h"

#include "engine/Manager.h"
#include "engine/control/CXAPI.h"
#include "engine/control/Controller.h"
#include "runtime/display/Sprite.h"

namespace engine {

GUI::GUI() : bookContainer(std::make_shared<rt::Sprite>()) {
    Manager& mg = Manager::getInstance();
    if (auto root = mg.root()) root->addChild(bookContainer);
    mg.param("bookContainer", rt::Value(std::static_pointer_cast<rt::DisplayObject>(bookContainer)));
}

void GUI::updateSize(double w, double h) {
    Manager& mg = Manager::getInstance();
    mg.param("w", w);
    mg.param("h", h);
    // EngineParts makes the GUI before the controller, so there may be none yet.
    if (mg.controller) mg.controller->updateSize();
}

}  // namespace engine
