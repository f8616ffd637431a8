#pragma once

#include <memory>

#include "engine/ManagerLink.h"

namespace rt {
class Sprite;
}

namespace engine {

// What the controller hands a transition's init(). The page registry is reached through Page's
// class-wide operations.
struct TransitionSetup {
    ManagerLink mg;
    std::shared_ptr<rt::Sprite> root;  // the book container
    double width = 0;                  // one page
    double height = 0;
    int pages = 0;
    bool rtl = false;
    bool bestfit = false;  // never scale the book above 1
};

}  // namespace engine
