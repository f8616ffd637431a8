#pragma once

namespace engine {

class Manager;

// Where the built-in renderer's page items find the engine.
class External {
public:
    static void init(Manager& manager) { mg = &manager; }

    static inline Manager* mg = nullptr;
};

}  // namespace engine
