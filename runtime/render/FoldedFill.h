#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;

// A fill of one colour drawn right next to a picture (an opaque bitmap copied at whole device
// pixels), holding all of it: an opaque paper under a picture that fades in, or a translucent shade
// over one. The renderer leaves the fill out over the picture's box and the picture paints its
// colour there in its own pass (SpanBlend::imageBetween): one pass over those pixels instead of two,
// and over an opaque paper the target is not read.
struct FoldedFill {
    size_t child;                  // the part of the container that draws the picture
    const DisplayObject* picture;  // the bitmap
    Rectangle box;                 // the picture's device pixels
    uint32_t color;                // premultiplied
    enum class Side { Under, Over } side;  // where the fill lies against the picture

    // The picture that the fill `c.children()[fill]` draws folds into: for an opaque fill, the picture
    // drawn by the next part of `c` that draws anything, with an alpha between 0 and 1; for a
    // translucent one, the picture drawn by the last such part before it. Parts are followed through
    // containers of one part each; the children are placed by their matrices after `ctm`.
    static std::optional<FoldedFill> find(const DisplayObjectContainer& c, size_t fill, const Matrix& ctm);
};

}  // namespace rt
