#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Rectangle.h"

namespace rt {

class ClipPolygon;

// Fills of one colour each that the renderer left out over `box` (whole device pixels), for the
// picture drawn there to paint them in its own pass: an opaque one under the picture (so the target
// need not be read there) and a translucent one over it. Colours are premultiplied.
struct FillsAround {
    Rectangle box;
    std::optional<uint32_t> under;
    std::optional<uint32_t> over;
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
    // Given to the one picture whose fills were left out for it to paint.
    const FillsAround* fills = nullptr;
};

}  // namespace rt
