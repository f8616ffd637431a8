#pragma once

#include <memory>
#include <string>

#include "runtime/display/DisplayObjectContainer.h"

namespace rt {

enum class StageQuality { Low, Medium, High, Best };
enum class StageScaleMode { NoScale, ShowAll, ExactFit, NoBorder };
enum class StageAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
enum class StageOrientation { Default, UpsideDown, RotatedLeft, RotatedRight, Unknown };

// The root of the display list: its size, frame rate, quality, focus and the pointer position.
class Stage : public DisplayObjectContainer {
public:
    static constexpr const char* ORIENTATION_CHANGE = "orientationChange";

    static std::shared_ptr<Stage> create(int width = 800, int height = 600);

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // Dispatches "resize" when the size changes; "orientationChange" too when width and height swap sides.
    void setSize(int width, int height);
    StageOrientation orientation() const { return orientation_; }
    void setOrientation(StageOrientation o);

    double frameRate() const;
    void setFrameRate(double fps);
    StageQuality quality() const { return quality_; }
    void setQuality(StageQuality q);
    StageScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(StageScaleMode m) { scaleMode_ = m; }
    StageAlign align() const { return align_; }
    void setAlign(StageAlign a) { align_ = a; }

    // The object that receives key events (nullptr: the stage itself). Objects off this stage are
    // refused, and the focus goes back to nullptr when the focused object leaves the stage.
    // A change sends "focusOut" (bubbling) to the object losing the focus, then "focusIn" to the new one.
    std::shared_ptr<DisplayObject> focus() const { return focus_.lock(); }
    void setFocus(const std::shared_ptr<DisplayObject>& o);

    // The part of the stage that the device keyboard covers (empty while it is closed).
    Rectangle softKeyboardRect() const { return softKeyboardRect_; }
    void setSoftKeyboardRect(const Rectangle& r) { softKeyboardRect_ = r; }

    // Where the pointer last was, in stage coordinates; the input router keeps it.
    Point pointerPosition() const { return pointer_; }
    void setPointerPosition(Point p) { pointer_ = p; }

    // The stage is never moved, scaled or given a mask: those setters of the base do nothing useful here.
    Rectangle contentBounds() const override;
    bool hitTestContent(const Point& local) const override;

private:
    Stage() = default;

    int width_ = 800;
    int height_ = 600;
    StageOrientation orientation_ = StageOrientation::Default;
    StageQuality quality_ = StageQuality::High;
    StageScaleMode scaleMode_ = StageScaleMode::NoScale;
    StageAlign align_ = StageAlign::TopLeft;
    std::weak_ptr<DisplayObject> focus_;
    Point pointer_;
    Rectangle softKeyboardRect_;
};

}  // namespace rt
