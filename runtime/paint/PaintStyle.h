#pragma once

#include <cstdint>
#include <vector>

#include "runtime/geometry/Rectangle.h"

namespace rt {

class ClipPolygon;

// An opaque colour that the renderer left out under `box` (whole device pixels) for a translucent
// picture to blend over: the picture paints the colour there itself, and need not read the target.
struct Underlay {
    Rectangle box;
    uint32_t color = 0;  // premultiplied, opaque
};

// How the renderer asks a leaf to paint its own content.
struct PaintStyle {
    // Multiplies every paint (a faded leaf draws without a group).
    double alpha = 1;
    // Bitmaps may be sampled bilinearly; false at low stage quality.
    bool smoothing = true;
    // Vector content paints its shape fully opaque (drawing a mask's coverage).
    bool coverage = false;
    // A polygon (device space) that clips the paint on top of the context's own clip: the leaf
    // composites through it itself, or adds it to the clip around what it draws.
    const ClipPolygon* clip = nullptr;
    // Device polygons that opaque content drawn later covers: the span filler leaves them out.
    const std::vector<ClipPolygon>* hidden = nullptr;
    // Given to the one picture drawn over a fill that was left out for it (see Underlay).
    const Underlay* underlay = nullptr;
};

}  // namespace rt
