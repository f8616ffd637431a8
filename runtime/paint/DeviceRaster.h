#pragma once

#include <functional>

#include "runtime/geometry/Rectangle.h"
#include "runtime/filters/PixelBuffer.h"

typedef struct _cairo cairo_t;

namespace rt {

// Content computed pixel by pixel in device space (resampled bitmaps, gradients), then composited by
// Cairo through the current clip. Pixman's own transformed fetches are many times slower.
class DeviceRaster {
public:
    // Whole device pixels; x, y is the top left.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
        bool empty() const { return width <= 0 || height <= 0; }
        long area() const { return long(width) * long(height); }
    };

    // The part of `deviceBounds` inside the clip of `cr`, grown to whole pixels.
    static Box visibleBox(cairo_t* cr, const Rectangle& deviceBounds);

    // `fill` writes every pixel of a box-sized premultiplied image; then `compose` draws on `cr` with
    // that image as the source, placed at the box in device space (cr's user space stays as it is).
    static void draw(cairo_t* cr, const Box& box, const std::function<void(PixelBuffer&)>& fill,
                     const std::function<void(cairo_t*)>& compose);
};

}  // namespace rt
