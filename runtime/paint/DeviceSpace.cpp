/*
 * Converts between Matrix and Cairo's matrix, whose fields run in the same order, and reads clip
 * bounds in device pixels.
 */
#include "runtime/paint/DeviceSpace.h"

#include <cairo.h>

namespace rt {

Matrix DeviceSpace::matrix(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void DeviceSpace::transform(cairo_t* cr, const Matrix& m) {
    const cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
}

Rectangle DeviceSpace::clipExtents(cairo_t* cr) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // Cairo reports clip extents in user space; under the identity matrix that is device space.
    cairo_identity_matrix(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &saved);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace rt
