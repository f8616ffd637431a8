#pragma once

#include <memory>
#include <string>

#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"
#include "runtime/geometry/Point.h"

namespace rt {

class DisplayObject;

// What mouse and touch events share: where the pointer is, the object on the other side of an
// over/out change and the modifier keys. The local position is in the target's coordinates.
class PointerEvent : public Event {
public:
    double stageX() const { return data_.stage.x; }
    double stageY() const { return data_.stage.y; }
    Point stagePosition() const { return data_.stage; }
    void setStagePosition(Point p) { data_.stage = p; }

    double localX() const { return data_.local.x; }
    double localY() const { return data_.local.y; }
    Point localPosition() const { return data_.local; }
    void setLocalPosition(Point p) { data_.local = p; }

    // Over/out events: the object the pointer comes from or goes to (nullptr: none).
    const std::shared_ptr<DisplayObject>& relatedObject() const { return data_.related; }
    void setRelatedObject(std::shared_ptr<DisplayObject> o) { data_.related = std::move(o); }

    const KeyModifiers& modifiers() const { return data_.modifiers; }
    void setModifiers(KeyModifiers m) { data_.modifiers = m; }
    bool ctrlKey() const { return data_.modifiers.ctrl; }
    bool shiftKey() const { return data_.modifiers.shift; }
    bool altKey() const { return data_.modifiers.alt; }

protected:
    PointerEvent(std::string type, bool bubbles, bool cancelable) : Event(std::move(type), bubbles, cancelable) {}
    // Takes the payload of another event, leaving this one's dispatch state alone (for clone()).
    void copyPointerData(const PointerEvent& other) { data_ = other.data_; }

private:
    struct Data {
        Point stage;
        Point local;
        std::shared_ptr<DisplayObject> related;
        KeyModifiers modifiers;
    };
    Data data_;
};

}  // namespace rt
