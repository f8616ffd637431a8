#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/transitions/TransitionUI.h"

namespace engine {

// The transitions by class name ("PageSlide", "PageFlip"). registerEngineClasses() defines the
// built ones; the controller makes the one a config or the host names.
class Transition {
public:
    using Maker = std::function<std::shared_ptr<TransitionUI>()>;

    // The transition used when a name is absent or names none.
    static constexpr const char* FALLBACK = "PageSlide";

    // Replaces an earlier definition; an empty maker removes the name.
    static void define(std::string name, Maker maker);
    static bool has(std::string_view name);
    // A new transition, or nullptr when the name is not defined.
    static std::shared_ptr<TransitionUI> create(std::string_view name);
    static std::vector<std::string> names();
};

}  // namespace engine
