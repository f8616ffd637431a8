/*
 * Maps pages to two-page spreads and compares spread distance; pages 3 and 4 both give 2.
 */
#include "engine/page/PixelReleasePolicy.h"

#include <cstdlib>

namespace engine {

int PixelReleasePolicy::spreadOf(int page) {
    return (page + 1) / 2;
}

bool PixelReleasePolicy::keeps(int page, int currentPage) const {
    return std::abs(spreadOf(page) - spreadOf(currentPage)) <= spreadsKept_;
}

}  // namespace engine
