#pragma once

#include <memory>

namespace rt {
class Sprite;
}

namespace engine {

class Manager;

// What the controller hands a transition's init(). The page registry is reached through Page's
// class-wide operations.
struct TransitionSetup {
    Manager* mg = nullptr;
    std::shared_ptr<rt::Sprite> root;  // the book container
    double width = 0;                  // one page
    double height = 0;
    int pages = 0;
    bool rtl = false;
    bool bestfit = false;  // never scale the book above 1
};

}  // namespace engine
