#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/ClipPolygon.h"

namespace rt {

class DisplayObject;
class GraphicsPath;

// Where a subtree paints every device pixel fully opaque, as whole-pixel rectangles: whatever lies
// under such a rectangle need not be drawn. Conservative: opaque bitmaps and single opaque colour
// rectangle fills that stay upright on the device, through containers at full alpha without colour
// transforms, cut by rectangular masks or, in bands of rows, by convex ones.
class OpaqueCover {
public:
    // Adds the opaque rectangles of `o` (placed on the device by `toDevice`) to `out`; keeps at most
    // kMaxRects of them, the largest.
    static void collect(const DisplayObject& o, const Matrix& toDevice, std::vector<Rectangle>& out);
    // The same for `o`'s own drawing and children as a cached surface of it holds them: without its
    // alpha, colour transform, mask and filters.
    static void collectBody(const DisplayObject& o, const Matrix& toDevice, std::vector<Rectangle>& out);
    // True when one rectangle of `covers` holds all of `r`.
    static bool hides(const std::vector<Rectangle>& covers, const Rectangle& r);
    // The cover of `covers` that hides the most of `r`, when that is at least half of it.
    static std::optional<Rectangle> mostOf(const std::vector<Rectangle>& covers, const Rectangle& r);
    // `from` without `cut`, as up to four rectangles added to `out`.
    static void subtract(const Rectangle& from, const Rectangle& cut, std::vector<Rectangle>& out);
    // The device rectangle of a mask that is one upright rectangle of vector content and nothing else.
    static std::optional<Rectangle> maskBox(const DisplayObject& mask, const Matrix& maskToDevice);
    // The single-fill path of a mask made of vector content only; nullptr when it has more.
    static const GraphicsPath* maskPath(const DisplayObject& mask);
    // The convex device polygon of a single-fill mask made of straight lines only; with `within`, of
    // the part of such a mask inside that device box, which may be convex where the whole is not.
    static std::optional<ClipPolygon> maskPolygon(const DisplayObject& mask, const Matrix& maskToDevice,
                                                  const std::optional<Rectangle>& within = std::nullopt);
    // A convex device area where `o` paints every pixel opaque: an opaque bitmap at any scale or
    // rotation (less the pixels its edges may fade over), in containers, cut by convex masks.
    static std::optional<ClipPolygon> polygon(const DisplayObject& o, const Matrix& toDevice);
    // `o`'s own drawing when it is one fill of one colour in a rectangle upright on the device: the
    // whole device pixels it paints wholly (`cached` leaves out the edge pixels, which a cached surface
    // may show half a pixel off), its colour and the fill's alpha.
    struct SolidFill {
        Rectangle inside;
        uint32_t rgb;
        double alpha;
    };
    static std::optional<SolidFill> solidFill(const DisplayObject& o, const Matrix& toDevice, bool cached = false);

    static constexpr size_t kMaxRects = 8;
    static constexpr size_t kMaxPolygons = 4;

private:
    // `cached`: an ancestor draws from a cached surface.
    static void collectCovers(const DisplayObject& o, const Matrix& toDevice, bool cached,
                              std::vector<Rectangle>& out);
    // Those of the bitmap, or of the own fill and the children, whatever `o`'s alpha, mask and filters.
    static void collectDrawn(const DisplayObject& o, const Matrix& toDevice, bool cached,
                             std::vector<Rectangle>& out);
};

}  // namespace rt
