#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/Event.h"

// Display objects whose content is one rectangle, so that geometry tests need no drawing code.
namespace rt::test {

template <class Base>
class RectContent : public Base {
public:
    explicit RectContent(Rectangle r = {}) : rect_(r) {}
    Rectangle contentBounds() const override { return rect_; }
    bool hitTestContent(const Point& local) const override { return rect_.contains(local); }
    void setRect(Rectangle r) {
        rect_ = r;
        this->contentChanged();
    }

private:
    Rectangle rect_;
};

// A shape: not a pointer target itself, hits go to its container.
using Box = RectContent<DisplayObject>;
// A container with content of its own, like a sprite with a filled rectangle.
using BoxContainer = RectContent<DisplayObjectContainer>;

// A leaf that takes the pointer itself, like a text field.
class InteractiveBox : public Box {
public:
    using Box::Box;
    bool isInteractive() const override { return true; }
};

inline std::shared_ptr<Box> box(double x, double y, double w, double h) {
    return std::make_shared<Box>(Rectangle{x, y, w, h});
}

inline std::shared_ptr<BoxContainer> container(Rectangle r = {}) { return std::make_shared<BoxContainer>(r); }

// Records "<type>:<name of the object that heard it>" for each listened event type.
class EventLog {
public:
    void listen(DisplayObject& o, std::initializer_list<const char*> types) {
        for (const char* t : types) {
            std::string type = t;
            std::string name = o.name();
            o.addEventListener(type, [this, type, name](Event&) { entries.push_back(type + ":" + name); });
        }
    }
    std::vector<std::string> entries;
};

}  // namespace rt::test
