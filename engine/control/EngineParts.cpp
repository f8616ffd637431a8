/*
 * Makes the objects the Manager works through, starts them, and sends READY from the root.
 * makeParts() has to come first, because startParts() calls the controller without a null check.
 */
#include "engine/control/EngineParts.h"

#include "engine/Disabler.h"
#include "engine/Manager.h"
#include "engine/control/CXAPI.h"
#include "engine/control/Controller.h"
#include "engine/control/GUI.h"
#include "engine/control/PageDebugger.h"
#include "engine/page/PageWindow.h"

namespace engine {

void EngineParts::makeParts(Manager& mg) {
    mg.gui = std::make_shared<GUI>();
    mg.controller = std::make_shared<Controller>();
    // Navigation is the controller itself under another interface, so both names lead to one
    // object.
    mg.navigation = mg.controller;
    mg.disabler = std::make_unique<Disabler>();
    mg.PageWindowClass = [](int pageNo, const rt::Rectangle& window, bool wrtoStage) -> std::shared_ptr<PageCore> {
        return PageWindow::make(pageNo, window, wrtoStage);
    };
}

bool EngineParts::startParts(Manager& mg) {
    if (!mg.controller->start()) return false;
    openPageDebugger(mg);
    return true;
}

void EngineParts::announceReady(Manager& mg) {
    if (auto root = mg.root()) root->dispatchEvent(rt::Event(CXAPI::READY));
}

void EngineParts::openPageDebugger(Manager& mg) {
    if (mg.ready || mg.pageDebugger) return;  // the first start only
    auto frame = mg.options.get("debugFrame").displayObject();
    if (!frame) return;
    mg.pageDebugger = std::make_shared<PageDebugger>(frame, mg.moduleDomain);
    // A panel that cannot be built is dropped, and startParts() still returns true.
    if (!mg.pageDebugger->start()) mg.pageDebugger = nullptr;
}

}  // namespace engine
