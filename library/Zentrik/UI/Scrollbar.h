#pragma once

#include <memory>

#include "library/Zentrik/UI/ScrollbarBase.h"

namespace zentrik {

// The skinned scroll bar of the side panel: vertical or horizontal, with `snap` and
// `attachOpposite`, and a reset() that lets the bar take a new content later.
class Scrollbar : public ScrollbarBase {
    struct Key {
        explicit Key() = default;
    };

public:
    // Throws std::runtime_error "Scrollbar class <class> does not exist" when the class cannot
    // be made or lacks one of `scrubBG`, `scrub`, `btnUp`, `btnDown`.
    static std::shared_ptr<Scrollbar> create(const SkinClass& skinClass);
    explicit Scrollbar(Key) : ScrollbarBase({true, true, false, true}) {}

    // Unhooks the input and forgets content, mask and target (the content keeps its mask).
    // Wheel, glide and a pending repeat then do nothing until the next activate.
    void reset();
};

}  // namespace zentrik
