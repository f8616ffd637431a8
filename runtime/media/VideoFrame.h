#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// One decoded picture in Cairo's ARGB32 layout (opaque), ready to copy into a BitmapData.
struct VideoFrame {
    double timeMs = 0;  // presentation time from the start of the video
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<uint8_t> pixels;
};

}  // namespace rt
