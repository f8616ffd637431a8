#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry/Matrix.h"

namespace rt {

class DisplayObject;

// A frame's name. Frames count from 1.
struct FrameLabel {
    std::string name;
    int frame = 1;
    bool operator==(const FrameLabel&) const = default;
};

// From `frame` on (until the next keyframe), the child is placed with these values; an unset one
// leaves the child's own value alone. Between keyframes nothing is applied, so code may move the
// child meanwhile.
struct TimelineKeyframe {
    int frame = 1;
    std::optional<Matrix> matrix{};
    std::optional<double> alpha{};
};

// One child of the timeline: made by `factory` when the playhead enters its span, kept (the same
// instance) while the playhead stays inside, removed when it leaves.
struct TimelineChild {
    std::function<std::shared_ptr<DisplayObject>()> factory;
    std::string name;   // given to the instance; empty keeps the factory's
    int depth = 0;      // lower depths lie further back
    int firstFrame = 1;  // the span, both ends included
    int lastFrame = 1;
    std::vector<TimelineKeyframe> keyframes{};  // ascending frames inside the span
};

// What a clip's frames hold, as a module file describes a symbol: the number of frames, the
// labels and the children with their spans. When several labels share a frame the first listed
// counts.
struct Timeline {
    int totalFrames = 1;
    std::vector<FrameLabel> labels{};
    std::vector<TimelineChild> children{};

    // The frame of the first label named `name`; 0 when there is none.
    int frameOfLabel(std::string_view name) const;
    // The label of exactly `frame`, or of the latest labelled frame before it when `orEarlier`;
    // empty when there is none.
    std::string labelAt(int frame, bool orEarlier) const;
};

}  // namespace rt
