#pragma once

#include "engine/ManagerLink.h"

namespace engine {

// Where the built-in renderer's page items find the engine.
class External {
public:
    static inline ManagerLink mg;
};

}  // namespace engine
