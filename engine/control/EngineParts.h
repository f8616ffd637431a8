#pragma once

#include "engine/StartSteps.h"

namespace engine {

// The start steps the engine root hands to Manager::start: the parts of the engine above its pages,
// made at the first start (GUI, controller, navigation lock, page-window class) and started on
// each config (the controller, then at the first start the page debugger), and the root's "READY".
class EngineParts final : public StartSteps {
public:
    void makeParts(Manager& mg) override;
    bool startParts(Manager& mg) override;
    void announceReady(Manager& mg) override;

private:
    // The first start's developer panel, when the host passes `debugFrame`.
    static void openPageDebugger(Manager& mg);
};

}  // namespace engine
