#pragma once

#include <cstdint>
#include <memory>

#include "runtime/paint/Gradient.h"
#include "runtime/geometry/Matrix.h"

namespace rt {

class BitmapData;

// What a fill paints: a colour, a gradient or a bitmap.
struct FillStyle {
    enum class Kind { Solid, Gradient, Bitmap };

    Kind kind = Kind::Solid;
    uint32_t rgb = 0;
    double alpha = 1;
    rt::Gradient gradient;
    std::shared_ptr<BitmapData> bitmap;
    Matrix bitmapMatrix;  // bitmap pixels to shape coordinates
    bool repeat = true;   // tile, or stretch the edge pixels outwards
    bool smooth = false;
};

}  // namespace rt
