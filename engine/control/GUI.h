#pragma once

#include <memory>

namespace rt {
class Sprite;
}

namespace engine {

// Owner of the book container, the sprite in the engine root inside which transitions build.
class GUI {
public:
    // Adds the container to the manager's root and writes it to param `bookContainer`.
    GUI();

    // Params `w` and `h`, then the controller re-fits the book.
    void updateSize(double w, double h);

    std::shared_ptr<rt::Sprite> bookContainer;
};

}  // namespace engine
