#pragma once

#include <cstddef>
#include <vector>

#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/ClipPolygon.h"

namespace rt {

// A set of device pixels within a view, kept as horizontal bands of merged whole-pixel x-intervals:
// what a frame must draw again. Turned and slanted outlines go in band by band, so a thin slanted
// strip costs its own width in each band rather than its bounding box.
class BandRegion {
public:
    // Rows per band. Shorter bands follow slants closer but give the renderer more rectangles to
    // clip to; each costs the span filler and Cairo a pass over the leaves drawn into it (at page
    // curl size 64 rows came out cheaper than 8, 16 or 32).
    static constexpr int kBandHeight = 64;
    // More rectangles than this cost more than they save: each band then comes out whole, from
    // its first interval to its last.
    static constexpr size_t kMostRectangles = 64;

    BandRegion() = default;
    // Empty, over the whole pixels of `view`.
    explicit BandRegion(const Rectangle& view);

    // Adds the whole pixels that `r` touches.
    void add(const Rectangle& r);
    // Adds a convex polygon grown by `by` pixels on every side.
    void add(const ClipPolygon& polygon, double by);
    // Adds where two convex outlines may differ, grown by `by`: in each band, the outer span of both
    // less the span that lies inside both over the whole band.
    void addDifference(const ClipPolygon& a, const ClipPolygon& b, double by);

    // The region as whole-pixel rectangles that do not overlap; bands with the same intervals come
    // out as one, so a plain box stays one rectangle.
    std::vector<Rectangle> rectangles() const;

private:
    struct Interval {
        int left, right, top, bottom;
    };
    // The bands' intervals as rectangles, joined down where they match.
    std::vector<Rectangle> rowsOf(const std::vector<std::vector<Interval>>& bands) const;
    // Adds [left, right) x [top, bottom) to band `band`, rounded out to whole pixels within the view.
    void addSpan(size_t band, double left, double right, double top, double bottom);
    double bandTop(size_t band) const { return view_.y + double(band) * kBandHeight; }
    double bandBottom(size_t band) const;
    // The bands that rows [top, bottom) reach.
    bool bandsOf(double top, double bottom, size_t& first, size_t& last) const;

    Rectangle view_;
    std::vector<std::vector<Interval>> bands_;
};

}  // namespace rt
