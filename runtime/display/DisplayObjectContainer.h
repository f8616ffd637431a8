#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "runtime/display/DisplayObject.h"

namespace rt {

// A display object with an ordered list of children; index 0 is drawn first (at the back).
class DisplayObjectContainer : public DisplayObject {
public:
    DisplayObjectContainer() = default;
    ~DisplayObjectContainer() override;

    int numChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

    // Adds on top. A child of another container leaves it first; a child of this one moves to the top.
    std::shared_ptr<DisplayObject> addChild(std::shared_ptr<DisplayObject> child);
    // index in [0, numChildren]; RangeError outside, ArgumentError for this object or an ancestor.
    std::shared_ptr<DisplayObject> addChildAt(std::shared_ptr<DisplayObject> child, int index);
    // ArgumentError when `child` is not a child of this container.
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child);
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    // Removes the children in [begin, end] (end -1: up to the last).
    void removeChildren(int begin = 0, int end = -1);

    std::shared_ptr<DisplayObject> getChildAt(int index) const;  // RangeError outside
    std::shared_ptr<DisplayObject> getChildByName(std::string_view name) const;  // nullptr if none
    int getChildIndex(const DisplayObject& child) const;  // ArgumentError when not a child
    void setChildIndex(const std::shared_ptr<DisplayObject>& child, int index);  // [0, numChildren - 1]
    void swapChildren(const std::shared_ptr<DisplayObject>& a, const std::shared_ptr<DisplayObject>& b);
    void swapChildrenAt(int a, int b);
    // True for this object itself and every descendant.
    bool contains(const DisplayObject* object) const;

    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }
    bool isInteractive() const override { return true; }

    bool hitTestLocal(const Point& local, bool shapeFlag) const override;

    // The topmost pointer target under a point given in this object's coordinates, following
    // visibility, masks, mouseEnabled and mouseChildren; nullptr when nothing takes it.
    std::shared_ptr<DisplayObject> pointerTargetAt(const Point& local);

protected:
    void propagateStage(bool added) override;
    Rectangle unmaskedBoundsIn(const Matrix& m) const override;

private:
    void insertChild(std::shared_ptr<DisplayObject> child, int index);
    size_t indexOf(const DisplayObject& child) const;

    std::vector<std::shared_ptr<DisplayObject>> children_;
    bool mouseChildren_ = true;
};

}  // namespace rt
