#pragma once

namespace engine {

class Manager;

// The steps of the manager's start sequence that make and start the parts above the pages
// (engine/control: the GUI, the controller, the page debugger). The manager sits below them and
// cannot name them; the engine root hands it these steps with each start.
class StartSteps {
public:
    virtual ~StartSteps() = default;

    // At the first start: the GUI, the controller, the navigation lock and the page-window class.
    virtual void makeParts(Manager& mg) = 0;
    // Once a config has arrived: the controller starts on it, then at the first start the page
    // debugger opens. False (logged) when no page can show; the start stops there.
    virtual bool startParts(Manager& mg) = 0;
    // At the end of every start, once `ready` is set: the root's "READY".
    virtual void announceReady(Manager& mg) = 0;
};

}  // namespace engine
