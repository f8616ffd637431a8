#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/ColorTransform.h"
#include "runtime/display/Stage.h"
#include "runtime/paint/ClipPolygon.h"
#include "runtime/render/BandRegion.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;

// What changed on the device between two frames of a stage: the old and the new places of every
// object whose picture, placement, alpha, colour, mask or place in the display list changed, as
// device outlines (turned boxes cut by convex masks) laid into bands. A plain container whose mask
// alone moved changes only where the old and new mask outlines differ. It keeps a shallow record of
// the last frame and goes deeper only where a container's inside changed.
class DirtyRegion {
public:
    // Where more than this share of the view changed, drawing it all is as cheap.
    static constexpr double kMaxShare = 0.6;

    // Records `stage` as drawn in full over `view`.
    void reset(const Stage& stage, const Rectangle& view);
    // Records `stage` and returns the whole-pixel device rectangles that changed since the last
    // record (none: nothing changed), or nullopt when the whole view must be drawn.
    std::optional<std::vector<Rectangle>> update(const Stage& stage, const Rectangle& view);

private:
    // Where a subtree can draw on the device: `box`, and within it `polygon` where one is known;
    // both before `room` (filter reach and edge room) is added all round.
    struct Outline {
        Rectangle box;
        std::optional<ClipPolygon> polygon;
        double room = 0;
    };

    // One object as it was drawn. `object` is only compared, never followed: it may be gone.
    struct Record {
        const DisplayObject* object = nullptr;
        uint64_t version = 0;
        uint64_t lookVersion = 0;
        Matrix matrix;  // to the device
        double alpha = 1;
        ColorTransform colorTransform;
        bool cached = false;  // drawn from a surface of its own (filters, cacheAsBitmap)
        const DisplayObject* mask = nullptr;
        uint64_t maskVersion = 0;
        Matrix maskMatrix;
        std::optional<ClipPolygon> maskOutline;  // the mask's convex device outline near the view
        Outline extent;
        bool childrenKnown = false;
        std::vector<Record> children;
    };

    static Record shallow(const DisplayObject& o, const Matrix& toDevice);
    // Fills in where the subtree of `o` can draw and its mask's outline.
    void measure(Record& r, const DisplayObject& o) const;
    Record fresh(const DisplayObject& o, const Matrix& toDevice) const;
    // The same object in the same place, apart from its mask's version and matrix.
    static bool sameHolder(const Record& a, const Record& b);
    static bool samePlace(const Record& a, const Record& b);
    // Compares `o` with its `old` record, adding what changed; returns its new record.
    Record compare(Record& old, const DisplayObject& o, const Matrix& toDevice);
    std::vector<Record> compareChildren(std::vector<Record>& old, const DisplayObjectContainer& c,
                                        const Matrix& toDevice);
    void add(const Outline& o);

    bool known_ = false;
    Record root_;
    Rectangle view_;
    StageQuality quality_ = StageQuality::High;
    int stageWidth_ = 0, stageHeight_ = 0;
    BandRegion changed_;
};

}  // namespace rt
