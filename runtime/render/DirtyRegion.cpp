#include "runtime/render/DirtyRegion.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/render/OpaqueCover.h"

namespace rt {

namespace {

// Room for what bounds do not see (hairlines, antialiased edges) and for a cached surface shown at
// the nearest whole pixel: the renderer's own edge room and one pixel more.
constexpr double kEdgeRoom = 3;

bool shown(const DisplayObject& o) { return o.visible() && !o.isMask(); }

// How far the filters of `o` and of its descendants spread its drawing past its bounds, at most.
double filterReach(const DisplayObject& o) {
    double own = 0;
    for (const auto& f : o.filters()) {
        const Outsets out = f->outsets();
        own += std::max({out.left, out.top, out.right, out.bottom});
    }
    double inside = 0;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (const auto& child : c->children())
            if (shown(*child)) inside = std::max(inside, filterReach(*child));
    return own + inside;
}

Rectangle grown(const Rectangle& r, double by) {
    if (r.isEmpty()) return {};
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

ClipPolygon boxPolygon(const Rectangle& r) {
    return ClipPolygon::convex({{r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}})
        .value_or(ClipPolygon{});
}

}  // namespace

DirtyRegion::Record DirtyRegion::shallow(const DisplayObject& o, const Matrix& toDevice) {
    Record r;
    r.object = &o;
    r.version = o.renderVersion();
    r.lookVersion = o.lookVersion();
    r.matrix = toDevice;
    r.alpha = o.alpha();
    r.colorTransform = o.colorTransform();
    r.cached = o.cacheAsBitmap();
    if (const auto& mask = o.mask()) {
        r.mask = mask.get();
        r.maskVersion = mask->renderVersion();
        r.maskMatrix = o.maskToLocal().concat(toDevice);
    }
    return r;
}

void DirtyRegion::measure(Record& r, const DisplayObject& o) const {
    r.extent.room = kEdgeRoom + filterReach(o);
    r.extent.box = o.boundsIn(r.matrix);
    // Only what lies near the view matters, where a mask's outline may be convex though the whole
    // of it is not.
    const Rectangle near = grown(view_, r.extent.room + 1);
    if (o.mask()) r.maskOutline = OpaqueCover::maskPolygon(*o.mask(), r.maskMatrix, near);
    const Rectangle local = o.localBounds();
    if (local.isEmpty() || r.extent.box.isEmpty()) return;
    std::vector<Point> corners;
    for (const Point& p : {Point{local.left(), local.top()}, Point{local.right(), local.top()},
                           Point{local.right(), local.bottom()}, Point{local.left(), local.bottom()}})
        corners.push_back(r.matrix.transformPoint(p));
    auto polygon = ClipPolygon::convex(corners);
    if (!polygon || polygon->empty()) return;
    if (r.maskOutline) polygon = polygon->intersection(*r.maskOutline);
    r.extent.polygon = polygon->intersection(boxPolygon(r.extent.box.intersection(near)));
}

DirtyRegion::Record DirtyRegion::fresh(const DisplayObject& o, const Matrix& toDevice) const {
    Record r = shallow(o, toDevice);
    measure(r, o);
    return r;
}

bool DirtyRegion::sameHolder(const Record& a, const Record& b) {
    return a.object == b.object && a.lookVersion == b.lookVersion && a.matrix == b.matrix && a.alpha == b.alpha &&
           a.colorTransform == b.colorTransform && a.cached == b.cached && a.mask == b.mask;
}

bool DirtyRegion::samePlace(const Record& a, const Record& b) {
    return sameHolder(a, b) && a.maskVersion == b.maskVersion && a.maskMatrix == b.maskMatrix;
}

DirtyRegion::Record DirtyRegion::compare(Record& old, const DisplayObject& o, const Matrix& toDevice) {
    Record now = shallow(o, toDevice);
    if (samePlace(old, now) && old.version == now.version) return std::move(old);
    measure(now, o);
    const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o);
    // A cached surface, or anything whose own look changed, is drawn again whole; a plain
    // container in the same place only where its children changed, and where its mask's old and
    // new outlines differ when only the mask moved. A faded or tinted one may draw its parts as one
    // group or each on its own as their number changes, which rounds differently: it is drawn whole.
    const bool plain = c && sameHolder(old, now) && !now.cached && now.alpha == 1 &&
                       now.colorTransform == ColorTransform{};
    const bool maskMoved = !samePlace(old, now);
    const bool outlined = old.maskOutline && now.maskOutline;
    if (!plain || !old.childrenKnown || (maskMoved && !outlined)) {
        add(old.extent);
        add(now.extent);
        if (plain) {
            for (const auto& child : c->children())
                if (shown(*child)) now.children.push_back(fresh(*child, child->matrix().concat(toDevice)));
            now.childrenKnown = true;
        }
        return now;
    }
    if (maskMoved) changed_.addDifference(*old.maskOutline, *now.maskOutline, kEdgeRoom);
    now.children = compareChildren(old.children, *c, toDevice);
    now.childrenKnown = true;
    return now;
}

std::vector<DirtyRegion::Record> DirtyRegion::compareChildren(std::vector<Record>& old,
                                                              const DisplayObjectContainer& c,
                                                              const Matrix& toDevice) {
    std::unordered_map<const DisplayObject*, size_t> before;
    for (size_t i = 0; i < old.size(); ++i) before.emplace(old[i].object, i);
    // Children that kept their place in the list keep their order among themselves; any other
    // change of order redraws every child that stayed.
    bool reordered = false;
    size_t last = 0;
    bool first = true;
    for (const auto& child : c.children()) {
        const auto it = before.find(child.get());
        if (!shown(*child) || it == before.end()) continue;
        if (!first && it->second < last) reordered = true;
        last = it->second;
        first = false;
    }
    std::vector<bool> kept(old.size(), false);
    std::vector<Record> now;
    for (const auto& child : c.children()) {
        if (!shown(*child)) continue;
        const Matrix m = child->matrix().concat(toDevice);
        const auto it = before.find(child.get());
        if (it == before.end() || reordered) {
            now.push_back(fresh(*child, m));
            add(now.back().extent);
            if (it == before.end()) continue;
        }
        kept[it->second] = true;
        if (reordered)
            add(old[it->second].extent);
        else
            now.push_back(compare(old[it->second], *child, m));
    }
    for (size_t i = 0; i < old.size(); ++i)
        if (!kept[i]) add(old[i].extent);
    return now;
}

void DirtyRegion::add(const Outline& o) {
    if (o.polygon)
        changed_.add(*o.polygon, o.room);
    else
        changed_.add(grown(o.box, o.room));
}

void DirtyRegion::reset(const Stage& stage, const Rectangle& view) {
    view_ = view;
    root_ = fresh(stage, {});
    for (const auto& child : stage.children())
        if (shown(*child)) root_.children.push_back(fresh(*child, child->matrix()));
    root_.childrenKnown = true;
    quality_ = stage.quality();
    stageWidth_ = stage.stageWidth();
    stageHeight_ = stage.stageHeight();
    known_ = true;
}

std::optional<std::vector<Rectangle>> DirtyRegion::update(const Stage& stage, const Rectangle& view) {
    const bool comparable = known_ && view == view_ && stage.quality() == quality_ &&
                            stage.stageWidth() == stageWidth_ && stage.stageHeight() == stageHeight_ &&
                            stage.visible();
    if (!comparable) {
        reset(stage, view);
        return std::nullopt;
    }
    changed_ = BandRegion(view);
    Record old = std::move(root_);
    // The stage is drawn in place whatever its own matrix.
    root_ = compare(old, stage, {});
    std::vector<Rectangle> rects = changed_.rectangles();
    double area = 0;
    for (const Rectangle& r : rects) area += r.width * r.height;
    if (area > kMaxShare * view.width * view.height) return std::nullopt;
    return rects;
}

}  // namespace rt
