#pragma once

#include <memory>

#include "library/Zentrik/UI/ScrollbarBase.h"

namespace ostreva {

// The thumbnail strip's scroll bar. It differs from zentrik::Scrollbar in that it never rounds
// the content (`snap` is ignored), always stands right of a vertical mask (`attachOpposite` is
// ignored), counts the range as fitting when getMin() >= 0 (the owner keeps the mask's origin
// at 0), hooks the wheel only if it is on the stage at the first frame it has a parent, and
// has kill() in place of reset().
class Scrollbar : public zentrik::ScrollbarBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Throws std::runtime_error "Scrollbar class <class> does not exist".
    static std::shared_ptr<Scrollbar> create(const zentrik::SkinClass& skinClass);
    explicit Scrollbar(Key) : ScrollbarBase({false, false, true, false}) {}

    // Unhooks the presses and nothing else; content, mask and target stay, so the wheel, a glide
    // and direct calls (updateLayout, goTo) go on working.
    void kill();
};

}  // namespace ostreva
