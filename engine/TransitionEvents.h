#pragma once

namespace engine {

// The events a transition dispatches on itself. "new_page" and "target_reached" are
// zentrik::DynamicEvent whose param is a page number or a list of two for a spread. The controller
// forwards them to whoever listens (the page zoom waits for an arrival), so they sit in the engine's
// root, below the pages, rather than with the transitions, which the pages never include.
class TransitionEvents {
public:
    static constexpr const char* NEW_PAGE = "new_page";
    static constexpr const char* TARGET_REACHED = "target_reached";
    static constexpr const char* TRANSITION_STARTED = "transition_started";
};

}  // namespace engine
