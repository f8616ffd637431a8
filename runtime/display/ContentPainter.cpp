/*
 * Derives a paint style from a Cairo context, with smoothing following its antialiasing.
 */
#include "runtime/display/ContentPainter.h"

#include <cairo.h>

namespace rt {

PaintStyle ContentPainter::styleOf(cairo_t* cr) {
    PaintStyle style;
    style.smoothing = cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE;
    return style;
}

}  // namespace rt
