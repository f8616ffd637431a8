/*
 * Builds a bar by starting it first and only then adopting the skin it is given.
 */
#include "library/Ostreva/Utils/Scrollbar.h"

namespace ostreva {

std::shared_ptr<Scrollbar> Scrollbar::create(const zentrik::SkinClass& skinClass) {
    auto bar = std::make_shared<Scrollbar>(Key{});
    bar->start();
    bar->adopt(skinClass);
    return bar;
}

void Scrollbar::kill() {
    unhookInput();
}

}  // namespace ostreva
