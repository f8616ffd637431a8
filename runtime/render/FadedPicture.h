#pragma once

#include <cstddef>
#include <optional>

#include "runtime/geometry/Matrix.h"
#include "runtime/paint/PaintStyle.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;

// A picture fading in over its paper: an opaque bitmap copied at whole device pixels with an alpha
// between 0 and 1, drawn next after an opaque fill of one colour that holds all of it. The
// renderer leaves that fill out under the picture, and the picture blends straight over the colour:
// one pass that only writes the target, where the fill and the blend were two passes and a read.
struct FadedPicture {
    size_t child;                  // the part of the container that draws the picture
    const DisplayObject* picture;  // the bitmap
    Underlay underlay;             // the picture's device box and the fill's colour

    // The faded picture over the fill that `c.children()[fill]` draws, when the next part of `c` that
    // draws anything draws that picture (each through containers of one part); the children are
    // placed on the device by their matrices after `ctm`.
    static std::optional<FadedPicture> over(const DisplayObjectContainer& c, size_t fill, const Matrix& ctm);
};

}  // namespace rt
