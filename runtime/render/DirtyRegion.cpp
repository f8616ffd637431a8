#include "runtime/render/DirtyRegion.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/filters/BitmapFilter.h"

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

Rectangle wholePixels(const Rectangle& r) {
    const double l = std::floor(r.left()), t = std::floor(r.top());
    return {l, t, std::ceil(r.right()) - l, std::ceil(r.bottom()) - t};
}

double areaOf(const std::vector<Rectangle>& rects) {
    double sum = 0;
    for (const Rectangle& r : rects) sum += r.width * r.height;
    return sum;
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

Rectangle DirtyRegion::extentOf(const DisplayObject& o, const Matrix& toDevice) {
    return grown(o.boundsIn(toDevice), kEdgeRoom + filterReach(o));
}

DirtyRegion::Record DirtyRegion::fresh(const DisplayObject& o, const Matrix& toDevice) {
    Record r = shallow(o, toDevice);
    r.extent = extentOf(o, toDevice);
    return r;
}

bool DirtyRegion::samePlace(const Record& a, const Record& b) {
    return a.object == b.object && a.lookVersion == b.lookVersion && a.matrix == b.matrix && a.alpha == b.alpha &&
           a.colorTransform == b.colorTransform && a.cached == b.cached && a.mask == b.mask &&
           a.maskVersion == b.maskVersion && a.maskMatrix == b.maskMatrix;
}

DirtyRegion::Record DirtyRegion::compare(Record& old, const DisplayObject& o, const Matrix& toDevice) {
    Record now = shallow(o, toDevice);
    if (samePlace(old, now) && old.version == now.version) return std::move(old);
    now.extent = extentOf(o, toDevice);
    const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o);
    // A cached surface, or anything whose own look changed, is drawn again whole; a plain
    // container in the same place only where its children changed. A faded or tinted one may draw
    // its parts as one group or each on its own as their number changes, which rounds differently:
    // it is drawn whole.
    const bool plain = c && samePlace(old, now) && !now.cached && now.alpha == 1 &&
                       now.colorTransform == ColorTransform{};
    if (!plain || !old.childrenKnown) {
        add(old.extent);
        add(now.extent);
        if (plain) {
            for (const auto& child : c->children())
                if (shown(*child)) now.children.push_back(fresh(*child, child->matrix().concat(toDevice)));
            now.childrenKnown = true;
        }
        return now;
    }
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

void DirtyRegion::add(const Rectangle& r) {
    const Rectangle inView = r.intersection(view_);
    if (!inView.isEmpty()) changed_.push_back(wholePixels(inView));
}

void DirtyRegion::merge() {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < changed_.size() && !merged; ++i)
            for (size_t j = i + 1; j < changed_.size() && !merged; ++j) {
                if (!changed_[i].intersects(changed_[j])) continue;
                changed_[i] = changed_[i].unionWith(changed_[j]);
                changed_.erase(changed_.begin() + std::ptrdiff_t(j));
                merged = true;
            }
    }
    if (changed_.size() <= kMaxRects) return;
    Rectangle all;
    for (const Rectangle& r : changed_) all = all.unionWith(r);
    changed_.assign(1, all);
}

void DirtyRegion::reset(const Stage& stage, const Rectangle& view) {
    root_ = fresh(stage, {});
    for (const auto& child : stage.children())
        if (shown(*child)) root_.children.push_back(fresh(*child, child->matrix()));
    root_.childrenKnown = true;
    view_ = view;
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
    changed_.clear();
    Record old = std::move(root_);
    // The stage is drawn in place whatever its own matrix.
    root_ = compare(old, stage, {});
    merge();
    if (areaOf(changed_) > kMaxShare * view.width * view.height) return std::nullopt;
    return changed_;
}

}  // namespace rt
