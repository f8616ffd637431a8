#pragma once

#include "runtime/paint/PaintStyle.h"

typedef struct _cairo cairo_t;

namespace rt {

class Graphics;

// Display objects whose own content the renderer paints directly (with alpha, quality and as
// mask coverage) rather than through DisplayObject::renderContent.
class ContentPainter {
public:
    virtual ~ContentPainter() = default;

    virtual void paintContent(cairo_t* cr, const PaintStyle& style) const = 0;
    // The vector drawing that is all of this object's own content (nullptr: it draws something else),
    // so a mask made of it can clip to its path.
    virtual const Graphics* vectorContent() const { return nullptr; }

    // The style for a plain renderContent call: full alpha, and smoothing unless the renderer
    // switched antialiasing off (low stage quality).
    static PaintStyle styleOf(cairo_t* cr);
};

}  // namespace rt
