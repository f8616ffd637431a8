#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/filters/PixelBuffer.h"
#include "runtime/paint/DeviceRaster.h"
#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

typedef struct _cairo cairo_t;

namespace rt {

// A convex polygon in device pixels that drawing is clipped by. Where the target is an ARGB32 image
// and the rest of the clip is whole-pixel boxes, paint() composites through it with our own span
// filler (exact area coverage at the edges); Cairo's antialiased clip masks cost several times more.
class ClipPolygon {
public:
    // Writes `width` premultiplied pixels of device row `y` from device column `x` to `out`.
    using RowFill = std::function<void(int x, int y, int width, uint32_t* out)>;

    // What paint() composites: an image at whole device pixels, one colour, or pixels computed
    // row by row only where the polygon shows them (resampled bitmaps, gradients).
    struct Source {
        PixelBuffer pixels;       // no pixels: the colour or the rows
        int x = 0, y = 0;         // the device pixel of pixels' top left
        uint32_t alphaFill = 0;   // 0xFF000000 for an RGB24 image
        uint32_t color = 0;       // premultiplied ARGB32
        RowFill rows;
        DeviceRaster::Box area;   // where the rows can have pixels
        // An image only: colours painted under it (opaque) and over it in the same pass.
        std::optional<uint32_t> under, over;

        static Source image(const PixelBuffer& pixels, int x, int y, bool opaque = false) {
            return {pixels, x, y, opaque ? 0xFF000000u : 0u, 0, {}, {}, {}, {}};
        }
        static Source solid(uint32_t premultiplied) { return {{}, 0, 0, 0, premultiplied, {}, {}, {}, {}}; }
        static Source computed(const DeviceRaster::Box& area, RowFill rows) {
            return {{}, 0, 0, 0, 0, std::move(rows), area, {}, {}};
        }
    };

    ClipPolygon() = default;
    // nullopt when the points (device pixels, closed implicitly) do not make one convex loop of
    // at most 64 corners; fewer than three distinct points make an empty polygon.
    static std::optional<ClipPolygon> convex(const std::vector<Point>& points);
    // The part of a loop, convex or not, that lies inside `box`, when that part is convex: a mask
    // whose outline bends only where it cannot show.
    static std::optional<ClipPolygon> convexWithin(const std::vector<Point>& points, const Rectangle& box);

    bool empty() const { return points_.size() < 3; }
    const std::vector<Point>& points() const { return points_; }
    Rectangle bounds() const;
    // The part of this polygon inside `other`.
    ClipPolygon intersection(const ClipPolygon& other) const;
    // The polygon with every side moved inwards by `distance` pixels (empty when nothing is left).
    ClipPolygon inset(double distance) const;
    // The pixels [from, to) of device row `y` that lie wholly inside; false when there are none.
    bool inside(int y, int& from, int& to) const;

    // Adds the polygon to cr's clip, for drawing that does not go through paint().
    void clip(cairo_t* cr) const;
    // Composites `source`, faded by `alpha`, over cr's target inside the polygon and cr's clip,
    // leaving out the pixels wholly inside any of `hidden` (what opaque content drawn later covers).
    // False, with nothing drawn, when Cairo must do it: another target, operator or antialiasing,
    // or a clip that is more than boxes.
    bool paint(cairo_t* cr, const Source& source, double alpha,
               const std::vector<ClipPolygon>* hidden = nullptr) const;

private:
    explicit ClipPolygon(std::vector<Point> points) : points_(std::move(points)) {}
    std::vector<Point> points_;
};

}  // namespace rt
