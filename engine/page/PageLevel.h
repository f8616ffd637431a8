#pragma once

namespace engine {

// The layer numbers of a page region, bottom to top. A number is an upper bound for the child
// position, not a fixed slot: see PageCore::addToContent.
class PageLevel {
public:
    static constexpr int PAGEMASK_LEVEL = 0;
    static constexpr int PAGEBG_LEVEL = 1;
    static constexpr int MC_LEVEL = 2;
    static constexpr int MCHIGH_LEVEL = 3;
    static constexpr int INTERACTION_LEVEL = 4;
    static constexpr int PRELOADER_LEVEL = 5;
    static constexpr int OVERLAY_LEVEL = 6;
    static constexpr int BRIGHTNESS_LEVEL = 7;
};

}  // namespace engine
