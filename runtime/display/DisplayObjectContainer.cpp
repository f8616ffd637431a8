/*
 * Keeps a container's ordered child list in step with the parent link of each child, and answers
 * bounds, hit and pointer questions by walking that list. Both ways of adding end in insertChild
 * or, for an object that is already a child, in setChildIndex; removals by index or range end in
 * removeChild. Adding and removing dispatch events whose handlers may change the tree again, so
 * parent links and indices are checked anew after each dispatch. The geometry walks carry a matrix
 * or a point from this object's coordinates into each child's and leave out children that serve as
 * masks.
 */
#include "runtime/display/DisplayObjectContainer.h"

#include <algorithm>
#include <string>

#include "runtime/values/Errors.h"
#include "runtime/events/Event.h"
#include "runtime/display/Stage.h"

namespace rt {

// Children can be held elsewhere and outlive this container, so each is told that it no longer has
// a parent.
DisplayObjectContainer::~DisplayObjectContainer() {
    for (auto& c : children_) c->setParent(nullptr);
}

// Compares by identity and returns children_.size() for "not found"; callers must test for that
// before using the result as an index.
size_t DisplayObjectContainer::indexOf(const DisplayObject& child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return i;
    return children_.size();
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(std::shared_ptr<DisplayObject> child) {
    // An object that is already a child takes up a slot itself, so the top is the last index: with
    // three children, re-adding the one at 0 moves it to 2. A null child falls through to
    // addChildAt, which throws.
    if (child && child->parent_.lock().get() == this)
        return addChildAt(std::move(child), numChildren() - 1);
    return addChildAt(std::move(child), numChildren());
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> child, int index) {
    if (!child) throw ArgumentError("addChildAt: child is null");
    if (dynamic_cast<const Stage*>(child.get())) throw ArgumentError("addChildAt: the stage cannot be a child");
    // contains(this) holds when the child is this container or an ancestor. Linking it would close
    // a loop, and walks up the parent links, such as the one in contains, would not end.
    if (auto* asContainer = dynamic_cast<DisplayObjectContainer*>(child.get()); asContainer && asContainer->contains(this))
        throw ArgumentError("addChildAt: a container cannot be added to itself or to one of its descendants");
    if (index < 0 || index > numChildren()) throw RangeError("addChildAt: index " + std::to_string(index) + " out of range");
    // Within the same parent this is a pure reorder, without ADDED or REMOVED events. Index
    // numChildren is accepted but means the last slot: with three children, 3 becomes 2.
    if (child->parent_.lock().get() == this) {
        setChildIndex(child, std::min(index, numChildren() - 1));
        return child;
    }
    if (auto old = child->parent()) old->removeChild(child);
    insertChild(child, std::min(index, numChildren()));  // a removed-handler may have shrunk this list
    return child;
}

void DisplayObjectContainer::insertChild(std::shared_ptr<DisplayObject> child, int index) {
    // List and parent link are both set before ADDED goes out, so its handlers find the child in
    // place.
    children_.insert(children_.begin() + index, child);
    child->setParent(std::static_pointer_cast<DisplayObjectContainer>(sharedDispatcher()));
    childrenChanged();
    child->dispatchEvent(Event(Event::ADDED, true));
    // An ADDED handler may have taken the child away again; it hears of the stage here only if it
    // still belongs to this container.
    if (stage() && child->parent_.lock().get() == this) child->propagateStage(true);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const std::shared_ptr<DisplayObject>& child) {
    if (!child || indexOf(*child) == children_.size())
        throw ArgumentError("removeChild: the object is not a child of this container");
    std::shared_ptr<DisplayObject> keep = child;
    // REMOVED and the stage exit are sent while the child is still linked, so handlers can still
    // reach its parent and stage. Unlinking first would also stop the event from bubbling through
    // this container.
    child->dispatchEvent(Event(Event::REMOVED, true));
    if (stage()) child->propagateStage(false);
    size_t i = indexOf(*child);  // handlers may have moved it
    // A handler already took the child out, and that call did the unlinking, so there is nothing
    // left to undo.
    if (i == children_.size()) return keep;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    child->setParent(nullptr);
    childrenChanged();
    return keep;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    return removeChild(getChildAt(index));
}

void DisplayObjectContainer::removeChildren(int begin, int end) {
    if (end < 0) end = numChildren() - 1;
    // Clearing an empty container from index 0 is a no-op, not a RangeError.
    if (numChildren() == 0 && begin == 0) return;
    if (begin < 0 || begin >= numChildren() || end >= numChildren() || end < begin)
        throw RangeError("removeChildren: range out of bounds");
    // Both ends are included, so 1 to 2 of four children copies two. The copy is needed because
    // each removal shifts the indices and handlers may alter the list; the parent test below
    // passes over children that are already gone.
    std::vector<std::shared_ptr<DisplayObject>> doomed(children_.begin() + begin, children_.begin() + end + 1);
    for (auto& c : doomed)
        if (c->parent_.lock().get() == this) removeChild(c);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) throw RangeError("getChildAt: index " + std::to_string(index) + " out of range");
    return children_[static_cast<size_t>(index)];
}

// Looks at direct children alone; among equal names the one furthest back wins.
std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildByName(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name() == name) return c;
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject& child) const {
    size_t i = indexOf(child);
    if (i == children_.size()) throw ArgumentError("getChildIndex: the object is not a child of this container");
    return static_cast<int>(i);
}

void DisplayObjectContainer::setChildIndex(const std::shared_ptr<DisplayObject>& child, int index) {
    if (!child) throw ArgumentError("setChildIndex: child is null");
    int from = getChildIndex(*child);
    if (index < 0 || index >= numChildren()) throw RangeError("setChildIndex: index " + std::to_string(index) + " out of range");
    if (from == index) return;
    // The index counts in the list after the erase, so it is the child's final position: moving A
    // to 2 in A B C D gives B C D, then B C A D.
    std::shared_ptr<DisplayObject> keep = children_[static_cast<size_t>(from)];
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, keep);
    childrenChanged();
}

void DisplayObjectContainer::swapChildren(const std::shared_ptr<DisplayObject>& a, const std::shared_ptr<DisplayObject>& b) {
    if (!a || !b) throw ArgumentError("swapChildren: child is null");
    swapChildrenAt(getChildIndex(*a), getChildIndex(*b));
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
    if (a < 0 || a >= numChildren() || b < 0 || b >= numChildren()) throw RangeError("swapChildrenAt: index out of range");
    if (a == b) return;
    std::swap(children_[static_cast<size_t>(a)], children_[static_cast<size_t>(b)]);
    childrenChanged();
}

bool DisplayObjectContainer::contains(const DisplayObject* object) const {
    for (const DisplayObject* o = object; o; o = o->parent_.lock().get())
        if (o == this) return true;
    return false;
}

void DisplayObjectContainer::propagateStage(bool added) {
    // Parents hear of the stage before their children. The snapshot is taken first: children that
    // a handler adds have heard it on their own. Children that a handler takes away are skipped, and
    // once a handler takes this tree off the stage the rest no longer hear that they are on it.
    auto snapshot = children_;
    DisplayObject::propagateStage(added);
    for (auto& c : snapshot)
        if (c->parent_.lock().get() == this && (!added || stage())) c->propagateStage(added);
}

Rectangle DisplayObjectContainer::unmaskedBoundsIn(const Matrix& m) const {
    Rectangle r = DisplayObject::unmaskedBoundsIn(m);
    for (const auto& c : children_) {
        if (c->isMask()) continue;  // masks shape others and are never drawn
        // The child's matrix is joined with m before any box is formed. A 10 by 10 square turned
        // by 45 degrees under a parent turned back by 45 gives a width of 10, where mapping the
        // box of a box would give 20.
        r = r.unionWith(c->boundsIn(c->matrix().concat(m)));
    }
    return r;
}

bool DisplayObjectContainer::hitTestLocal(const Point& local, bool shapeFlag) const {
    if (DisplayObject::hitTestLocal(local, shapeFlag)) return true;
    // A mask still has to answer for its shape when it is invisible, hence the isMask exception.
    if ((!visible() && !isMask()) || !maskAdmits(local)) return false;
    for (const auto& c : children_) {
        if (c->isMask()) continue;
        auto childLocal = inverseTransform(c->matrix(), local);
        if (childLocal && c->hitTestLocal(*childLocal, shapeFlag)) return true;
    }
    return false;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::pointerTargetAt(const Point& local) {
    if (!visible() || !maskAdmits(local)) return nullptr;
    // A container that hides its children takes every hit of its subtree itself.
    if (!mouseChildren_) return mouseEnabled() && hitTestLocal(local, true) ? sharedObject() : nullptr;
    // The last child is drawn on top, so the walk runs backwards and the first taker wins.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const auto& c = *it;
        if (c->isMask() || !c->visible()) continue;
        auto childLocal = inverseTransform(c->matrix(), local);
        if (!childLocal) continue;
        if (auto* container = dynamic_cast<DisplayObjectContainer*>(c.get())) {
            // With no hit inside, the pointer passes on to whatever lies beneath the container.
            if (auto hit = container->pointerTargetAt(*childLocal)) return hit;
            continue;
        }
        if (!c->hitTestLocal(*childLocal, true)) continue;
        if (c->isInteractive()) {
            if (c->mouseEnabled()) return c;
            continue;  // a disabled target lets the pointer through
        }
        // Shapes and bitmaps are part of their container's picture.
        if (mouseEnabled()) return sharedObject();
    }
    // Own content lies behind the children, so it is tried last.
    if (mouseEnabled() && hitTestContent(local)) return sharedObject();
    return nullptr;
}

}  // namespace rt
