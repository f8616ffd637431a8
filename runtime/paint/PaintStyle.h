#pragma once

namespace rt {

// How the renderer asks a leaf to paint its own content.
struct PaintStyle {
    // Multiplies every paint (a faded leaf draws without a group).
    double alpha = 1;
    // Bitmaps may be sampled bilinearly; false at low stage quality.
    bool smoothing = true;
    // Vector content paints its shape fully opaque (drawing a mask's coverage).
    bool coverage = false;
};

}  // namespace rt
