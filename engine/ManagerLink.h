#pragma once

namespace engine {

class Manager;

// The engine Manager where a class carries it as a field (the API root, the transition set-up, the
// page items' holder). The link holds nothing: every use asks Manager::getInstance(), so no field
// can point at a manager that resetInstance() has freed, and the engine is reached one way.
class ManagerLink {
public:
    Manager& operator*() const;
    Manager* operator->() const;
    operator Manager*() const;  // NOLINT(google-explicit-constructor): reads as the manager itself
};

}  // namespace engine
