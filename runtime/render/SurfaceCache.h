#pragma once

#include <cairo.h>
#include <cstdint>

#include "runtime/display/DisplayObject.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/display/Stage.h"

namespace rt {

// A display object's subtree drawn (and filtered) once, reused while its picture, its scale and
// rotation on the device and the quality stay the same. Moves by whole pixels reuse it as it is;
// sub-pixel moves may reuse it placed at the nearest whole pixel.
struct SurfaceCache : DisplayObject::RenderCache {
    cairo_surface_t* surface = nullptr;  // nullptr: the subtree draws nothing
    int x = 0, y = 0;                    // the surface's top left, relative to the object's whole-pixel origin
    // The part of the surface whose pixels are right (a partial one is wrong near its cut edges),
    // in the same coordinates.
    Rectangle valid;
    uint64_t version = 0;
    Matrix placement;  // device matrix with only the fractional part of its translation
    StageQuality quality = StageQuality::High;
    bool built = false;

    SurfaceCache() = default;
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;
    ~SurfaceCache() override {
        if (surface) cairo_surface_destroy(surface);
    }

    // Drawn at this version, scale, rotation and quality (the sub-pixel offset may differ).
    bool looksAs(uint64_t v, const Matrix& m, StageQuality q) const {
        return built && version == v && quality == q && placement.a == m.a && placement.b == m.b &&
               placement.c == m.c && placement.d == m.d;
    }
    bool sameOffset(const Matrix& m) const { return placement.tx == m.tx && placement.ty == m.ty; }
};

}  // namespace rt
