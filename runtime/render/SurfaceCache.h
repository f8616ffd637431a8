#pragma once

#include <cairo.h>
#include <cstdint>

#include "runtime/display/DisplayObject.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/display/Stage.h"

namespace rt {

// A display object's subtree drawn (and filtered) once, reused while its picture and its placement
// relative to the device pixel grid stay the same.
struct SurfaceCache : DisplayObject::RenderCache {
    cairo_surface_t* surface = nullptr;  // nullptr: the subtree draws nothing
    int x = 0, y = 0;                    // the surface's top left, relative to the object's whole-pixel origin
    uint64_t version = 0;
    Matrix placement;  // device matrix with only the fractional part of its translation
    StageQuality quality = StageQuality::High;

    SurfaceCache() = default;
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;
    ~SurfaceCache() override {
        if (surface) cairo_surface_destroy(surface);
    }

    bool matches(uint64_t v, const Matrix& m, StageQuality q) const {
        return version == v && placement == m && quality == q;
    }
};

}  // namespace rt
