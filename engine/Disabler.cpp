#include "engine/Disabler.h"

#include "engine/Controller.h"
#include "engine/Manager.h"

namespace engine {

namespace {

Manager& mg() { return Manager::getInstance(); }

}  // namespace

void Disabler::enableNavigation() {
    enabled = true;
    if (mg().controller) mg().controller->enableTransitionMouse();
}

void Disabler::disableNavigation() {
    enabled = false;
    if (mg().controller) mg().controller->disableTransitionMouse();
}

void Disabler::disableInteraction() {
    disableNavigation();
    mg().param("busy", true);
}

void Disabler::enableInteraction() {
    enableNavigation();
    mg().param("busy", false);
}

void Disabler::preserveState() {
    navigation_ = enabled;
    busy_ = mg().param("busy").toBoolean();
}

void Disabler::restoreState() {
    if (navigation_)
        enableNavigation();
    else
        disableNavigation();
    mg().param("busy", busy_);
}

}  // namespace engine
