#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "library/Zentrik/Utils/ListenerGroup.h"
#include "runtime/display/MovieClip.h"
#include "runtime/geometry/Point.h"

namespace rt {
class Bitmap;
}

namespace zentrik {

// Drag-to-scroll for a masked content on touch screens. It draws nothing and is never shown.
// Content and mask are children of one parent; along the axis `o` is the mask's position, `L`
// its length, `C` the content's length and `P` the bottom padding, and the content's range runs
// from `o` down to getMin(). Once the pointer has travelled 10 px from the press, the content
// follows it along the axis (a third of the travel beyond either end) while a snapshot of it is
// shown in its place; at the release it glides back into its range in 0.2 s.
//
// The owner keeps the widget while it serves: the listeners hold it weakly, as the other widgets'
// do, so a dropped widget scrolls nothing more, and its end leaves the content as a reset() does.
class MobileScrollbar : public rt::MovieClip {
    struct Key {
        explicit Key() = default;
    };

public:
    static constexpr double kDragThreshold = 10;
    static constexpr double kRubberBand = 3;
    static constexpr double kSnapBackSeconds = 0.2;

    // Left out: the earlier setting stays. `extend` sets both extends over their own options.
    // Only bottomPadding affects scrolling; the others are kept for owners that read them.
    struct Options {
        std::optional<double> step, largeStep, topExtend, bottomExtend, extend, bottomPadding;
    };
    struct Settings {
        double step = 20, largeStep = 60, topExtend = 0, bottomExtend = 0, bottomPadding = 0;
    };

    static std::shared_ptr<MobileScrollbar> create();
    explicit MobileScrollbar(Key) {}
    ~MobileScrollbar() override;

    // "horizontal" scrolls along x, anything else along y. Stops the content's running tweens.
    void setDirection(std::string_view direction);
    bool horizontal() const { return horizontal_; }

    // Releases an earlier content (ending its drag), puts the content at the mask's y under the
    // mask and starts listening for presses on it.
    void activate(std::shared_ptr<rt::DisplayObject> content, std::shared_ptr<rt::DisplayObject> mask,
                  const Options& options = {});
    // Stops listening, ends a drag, stops the content's tweens and forgets content and mask.
    // Nothing happens without a content.
    void reset();

    // The content's position when its end plus the padding meets the mask's end.
    double getMin() const;
    const Settings& settings() const { return settings_; }
    // True once the current (or last) press passed the threshold; cleared by the next press.
    bool moving() const { return moving_; }

private:
    void applyOptions(const Options& options);
    void release();
    void onPress();
    void onMove();
    void onRelease();
    void beginDrag(rt::DisplayObject& content, rt::DisplayObjectContainer& parent);
    void endDrag(rt::DisplayObject& content);
    void snapBack(const std::shared_ptr<rt::DisplayObject>& content) const;
    // `position` pulled towards the range by the rubber band when it lies outside.
    double constrained(double position) const;

    double along(const rt::DisplayObject& o) const { return horizontal_ ? o.x() : o.y(); }
    double along(const rt::Point& p) const { return horizontal_ ? p.x : p.y; }
    void setAlong(rt::DisplayObject& o, double v) const { horizontal_ ? o.setX(v) : o.setY(v); }
    double origin() const;
    double maskLength() const;
    double contentLength() const;
    rt::Point pointer() const;

    std::weak_ptr<MobileScrollbar> weakSelf() { return std::static_pointer_cast<MobileScrollbar>(sharedObject()); }

    std::weak_ptr<rt::DisplayObject> content_;
    std::shared_ptr<rt::DisplayObject> mask_;
    Settings settings_;
    bool horizontal_ = false;

    rt::Point pressAt_;  // the pointer at the press, in the content's parent
    rt::Point offset_;   // pointer - content position at the press
    bool moving_ = false;
    std::shared_ptr<rt::Bitmap> snapshot_;
    // Without a snapshot the content itself moves; its pointer input is off meanwhile, so the
    // release cannot click an item, and these are the values to give back.
    std::optional<std::pair<bool, bool>> takenInput_;

    ListenerGroup pressListener_;  // on the content
    ListenerGroup dragListeners_;  // on the stage while a press lasts
};

}  // namespace zentrik
