#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/ColorTransform.h"
#include "runtime/display/Stage.h"

namespace rt {

class DisplayObject;
class DisplayObjectContainer;

// What changed on the device between two frames of a stage: the old and the new places of every
// object whose picture, placement, alpha, colour, mask or place in the display list changed. It
// keeps a shallow record of the last frame and goes deeper only where a container's inside changed.
class DirtyRegion {
public:
    // Where more than this share of the view changed, drawing it all is as cheap.
    static constexpr double kMaxShare = 0.6;
    // More rectangles than this are merged into their bounding box.
    static constexpr size_t kMaxRects = 8;

    // Records `stage` as drawn in full over `view`.
    void reset(const Stage& stage, const Rectangle& view);
    // Records `stage` and returns the whole-pixel device rectangles that changed since the last
    // record (none: nothing changed), or nullopt when the whole view must be drawn.
    std::optional<std::vector<Rectangle>> update(const Stage& stage, const Rectangle& view);

private:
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
        Rectangle extent;   // where its subtree can draw, filters and edges included
        bool childrenKnown = false;
        std::vector<Record> children;
    };

    static Record shallow(const DisplayObject& o, const Matrix& toDevice);
    // Where the subtree of `o` can draw on the device, filters and edges included.
    static Rectangle extentOf(const DisplayObject& o, const Matrix& toDevice);
    static Record fresh(const DisplayObject& o, const Matrix& toDevice);
    static bool samePlace(const Record& a, const Record& b);
    // Compares `o` with its `old` record, adding what changed; returns its new record.
    Record compare(Record& old, const DisplayObject& o, const Matrix& toDevice);
    std::vector<Record> compareChildren(std::vector<Record>& old, const DisplayObjectContainer& c,
                                        const Matrix& toDevice);
    void add(const Rectangle& r);
    // Merges overlapping rectangles, then all of them when there are too many.
    void merge();

    bool known_ = false;
    Record root_;
    Rectangle view_;
    StageQuality quality_ = StageQuality::High;
    int stageWidth_ = 0, stageHeight_ = 0;
    std::vector<Rectangle> changed_;
};

}  // namespace rt
