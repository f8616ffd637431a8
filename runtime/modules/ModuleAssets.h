#pragma once

#include <map>
#include <memory>
#include <string>

#include "runtime/modules/ModuleDescription.h"

namespace rt {

class BitmapData;

// The pictures of one module, decoded once and shared by every instance that shows them.
struct ModuleAssets {
    std::map<std::string, std::shared_ptr<BitmapData>, std::less<>> bitmaps;

    // The key of a picture or an SVG drawing (an SVG at each of its sizes is its own bitmap).
    static std::string keyOf(const PictureDescription& p) { return p.src; }
    static std::string keyOf(const SvgDescription& s) {
        return s.src + "@" + std::to_string(s.width) + "x" + std::to_string(s.height);
    }
};

}  // namespace rt
