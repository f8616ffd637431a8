#pragma once

namespace engine {

// The navigation lock: the flag that switches the transition's own mouse and touch input, and the
// engine-wide param `busy` that makes the API ignore navigation while a zoom holds the engine.
class Disabler {
public:
    void enableNavigation();
    void disableNavigation();
    // At a zoom's start, right after preserveState(): navigation off and busy.
    void disableInteraction();
    void enableInteraction();
    void preserveState();
    // At a zoom's end: navigation and busy as they were before the zoom.
    void restoreState();

    bool enabled = true;

private:
    bool navigation_ = true;
    bool busy_ = false;
};

}  // namespace engine
