#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/ClipPolygon.h"
#include "runtime/paint/ColorTransform.h"
#include "runtime/paint/PaintStyle.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Stage.h"

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObjectContainer;
struct SurfaceCache;

// What a walk did that its renderer keeps count of.
struct RenderStats {
    uint64_t cacheRebuilds = 0;  // cached surfaces drawn (and filtered) again
    bool snapped = false;        // a cached surface was shown at a whole pixel next to its true place
};

// One walk of a display subtree onto a Cairo context at a stage quality. A coverage pass draws
// the shape of a mask: vector content opaque, bitmaps with their alpha, no alpha, colour or filters.
// Content that an opaque part drawn later hides entirely is not drawn.
class RenderPass {
public:
    // With `snapMoves`, a cached surface moved by a fraction of a pixel is shown at the nearest whole
    // pixel instead of being drawn again (the stats say so); without it, cached surfaces are exact.
    explicit RenderPass(StageQuality quality, bool coverage = false, RenderStats* stats = nullptr,
                        bool snapMoves = false)
        : quality_(quality), coverage_(coverage), snapMoves_(snapMoves), stats_(stats) {}

    // The device area that the walk draws into (the target), which says what a move can bring into view.
    void setView(const Rectangle& view) { view_ = view; }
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
    static SurfaceCache& cacheOf(const DisplayObject& o);
    // Builds the stale caches of a subtree that a mask hides now but that lies within reach of the view.
    void prepareCaches(const DisplayObject& o, const Matrix& toDevice) const;
    void rebuildCache(const DisplayObject& o, const Matrix& placement, SurfaceCache& cache,
                      const Rectangle& clip) const;
    // How much of a part shows past the opaque parts drawn after it: all of it, none, or all but
    // one opaque rectangle (device space), which its drawing then leaves out; and the opaque
    // convex polygons over it, which the span filler leaves out.
    struct Occlusion {
        bool hidden = false;
        std::optional<Rectangle> under;
        std::vector<ClipPolygon> hiddenBy;  // opaque convex areas over it (device space)
        // A picture in it that paints the fills left out next to it.
        std::optional<FillsAround> fills;
        const DisplayObject* fillsFor = nullptr;
    };
    // The occlusion of each child of `c`, drawn with `alpha`, and of its own content.
    std::vector<Occlusion> occlusions(const DisplayObjectContainer& c, cairo_t* cr, double alpha,
                                      Occlusion& content) const;
    // Masks `o`'s drawing by `mask` (in o's space through `maskToLocal`); false when nothing can show.
    bool clipToMaskPath(const DisplayObject& mask, const Matrix& maskToLocal, cairo_t* cr) const;
    // Draws `o` inside a convex mask polygon that the leaves composite through themselves.
    void drawInPolygon(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct, bool perPixel,
                       const ClipPolygon& polygon) const;
    // Runs `draw` with the pending polygon added to cr's clip, for drawing that cannot composite
    // through it (groups, other leaves); `draw` gets the pass to use.
    template <typename Draw>
    void withPolygonClipped(cairo_t* cr, const Draw& draw) const;
    RenderPass withoutPolygon() const;
    void drawThroughMask(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct,
                         bool perPixel) const;

    StageQuality quality_;
    bool coverage_;
    bool snapMoves_;
    RenderStats* stats_;
    Rectangle view_;
    // A convex mask that the drawing of this subtree is still to be clipped by (device space);
    // Cairo's clip holds only its bounding box.
    std::optional<ClipPolygon> polygon_;
    // Device polygons that opaque content drawn later covers, which the span filler leaves out.
    std::vector<ClipPolygon> hidden_;
    // The picture of this subtree that paints the fills left out next to it, and those fills.
    const DisplayObject* fillsFor_ = nullptr;
    std::optional<FillsAround> fills_;
};

}  // namespace rt
