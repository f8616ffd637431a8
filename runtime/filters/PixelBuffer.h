#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// A non-owning view of premultiplied ARGB32 pixels (native-endian 0xAARRGGBB), rows `stride` bytes apart.
struct PixelBuffer {
    uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    uint8_t* bytes(int y) const { return reinterpret_cast<uint8_t*>(data) + std::ptrdiff_t(y) * stride; }
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(bytes(y)); }
    uint32_t& at(int x, int y) const { return row(y)[x]; }
};

}  // namespace rt
