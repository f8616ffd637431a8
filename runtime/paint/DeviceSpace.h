#pragma once

#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"

typedef struct _cairo cairo_t;

namespace rt {

// Conversions between a Cairo context's user space and its device pixels.
struct DeviceSpace {
    // The user-to-device matrix of `cr`.
    static Matrix matrix(cairo_t* cr);
    // Appends `m` to cr's user space (m maps the new space into the current one).
    static void transform(cairo_t* cr, const Matrix& m);
    // The extents of cr's clip in device pixels.
    static Rectangle clipExtents(cairo_t* cr);
};

}  // namespace rt
