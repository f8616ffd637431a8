/*
 * Builds a bar around its skin parts and lets it drop its content while keeping them.
 */
#include "library/Zentrik/UI/Scrollbar.h"

namespace zentrik {

std::shared_ptr<Scrollbar> Scrollbar::create(const SkinClass& skinClass) {
    auto bar = std::make_shared<Scrollbar>(Key{});
    bar->start();
    bar->adopt(skinClass);
    return bar;
}

void Scrollbar::reset() {
    unhookInput();
    forget();
}

}  // namespace zentrik
