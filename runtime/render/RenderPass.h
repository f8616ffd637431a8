#pragma once

#include "runtime/paint/ColorTransform.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Stage.h"

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObjectContainer;
struct SurfaceCache;

// One walk of a display subtree onto a Cairo context at a stage quality. A coverage pass draws
// the shape of a mask: vector content opaque, bitmaps with their alpha, no alpha, colour or filters.
class RenderPass {
public:
    explicit RenderPass(StageQuality quality, bool coverage = false) : quality_(quality), coverage_(coverage) {}

    // Sets the antialiasing of `cr` for the quality.
    void prepare(cairo_t* cr) const;
    // Draws a child: its visibility, transform, alpha and colour transform count; `cr` is in its parent's space.
    void drawChild(const DisplayObject& o, cairo_t* cr, double alpha) const;
    // Draws `o` with `alpha` and `ct` in place of its own; `cr` is in o's own space. Mask, filters and
    // cacheAsBitmap of `o` still count.
    void drawPlaced(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct) const;

private:
    void drawTinted(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct, bool perPixel) const;
    void drawSurface(const DisplayObject& o, cairo_t* cr, double alpha) const;
    void drawBody(const DisplayObject& o, cairo_t* cr, double alpha) const;
    void drawParts(const DisplayObject& o, const DisplayObjectContainer* c, cairo_t* cr, double alpha) const;
    void drawContent(const DisplayObject& o, cairo_t* cr, double alpha) const;
    void drawCached(const DisplayObject& o, cairo_t* cr, double alpha) const;
    void rebuildCache(const DisplayObject& o, const Matrix& placement, SurfaceCache& cache,
                      const Rectangle& clip) const;
    // Masks `o`'s drawing by `mask` (in o's space through `maskToLocal`); false when nothing can show.
    bool clipToMaskPath(const DisplayObject& mask, const Matrix& maskToLocal, cairo_t* cr) const;
    void drawThroughMask(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct,
                         bool perPixel) const;

    StageQuality quality_;
    bool coverage_;
};

}  // namespace rt
