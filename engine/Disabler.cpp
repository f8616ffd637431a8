/*
 * Switches navigation input, alone or along with the engine-wide busy param, and saves and
 * restores both. There is one saved pair, so a second preserveState() before restoreState()
 * overwrites the first.
 */
#include "engine/Disabler.h"

#include "engine/Manager.h"
#include "engine/PageNavigation.h"

namespace engine {

void Disabler::enableNavigation() {
    enabled = true;
    // The flag changes even when no navigation object is alive to be told.
    if (auto navigation = Manager::getInstance().navigation.lock()) navigation->enableTransitionMouse();
}

void Disabler::disableNavigation() {
    enabled = false;
    if (auto navigation = Manager::getInstance().navigation.lock()) navigation->disableTransitionMouse();
}

void Disabler::disableInteraction() {
    disableNavigation();
    Manager::getInstance().param("busy", true);
}

void Disabler::enableInteraction() {
    enableNavigation();
    Manager::getInstance().param("busy", false);
}

void Disabler::preserveState() {
    navigation_ = enabled;
    busy_ = Manager::getInstance().param("busy").toBoolean();
}

void Disabler::restoreState() {
    // Goes through the setters so the navigation object follows too.
    if (navigation_)
        enableNavigation();
    else
        disableNavigation();
    Manager::getInstance().param("busy", busy_);
}

}  // namespace engine
