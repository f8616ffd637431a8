#include "runtime/render/FoldedFill.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/filters/Argb.h"
#include "runtime/render/OpaqueCover.h"

namespace rt {

namespace {

bool drawn(const DisplayObject& o) { return o.visible() && !o.isMask(); }

// Drawn straight onto its parent's target: no group, cached surface, mask, filter or tint on the way.
bool plain(const DisplayObject& o) {
    return o.filters().empty() && !o.mask() && !o.cacheAsBitmap() && o.colorTransform().isAlphaOnly();
}

// The alpha the renderer gives `o`'s drawing, from its parent's.
double alphaWithin(const DisplayObject& o, double parent) {
    return parent * std::clamp(o.alpha(), 0.0, 1.0) * std::clamp(o.colorTransform().alphaMultiplier, 0.0, 1.0);
}

// The only part of a container that draws, when it draws nothing of its own.
const DisplayObject* onlyPart(const DisplayObjectContainer& c) {
    if (!c.contentBounds().isEmpty()) return nullptr;
    const DisplayObject* part = nullptr;
    for (const auto& child : c.children()) {
        if (!drawn(*child)) continue;
        if (part) return nullptr;
        part = child.get();
    }
    return part;
}

// Follows `o` down through plainly drawn containers of one part each to the one leaf that draws,
// and gives `leaf` that leaf, its device matrix and the alpha it is drawn with.
template <class Leaf>
auto throughParts(const DisplayObject& o, Matrix toDevice, Leaf&& leaf) -> decltype(leaf(o, toDevice, 1.0)) {
    const DisplayObject* at = &o;
    double alpha = 1;
    for (;;) {
        if (!plain(*at)) return std::nullopt;
        alpha = alphaWithin(*at, alpha);
        const auto* c = dynamic_cast<const DisplayObjectContainer*>(at);
        if (!c || c->numChildren() == 0) return leaf(*at, toDevice, alpha);
        const DisplayObject* part = onlyPart(*c);
        if (!part) return std::nullopt;
        toDevice = part->matrix().concat(toDevice);
        at = part;
    }
}

// The picture that `o` draws and nothing else, and its alpha.
struct Picture {
    const Bitmap* bitmap;
    Rectangle box;
    double alpha;
};
std::optional<Picture> pictureIn(const DisplayObject& o, const Matrix& toDevice) {
    auto picture = [](const DisplayObject& leaf, const Matrix& m, double alpha) -> std::optional<Picture> {
        const auto* bitmap = dynamic_cast<const Bitmap*>(&leaf);
        const auto* data = bitmap ? bitmap->bitmapData().get() : nullptr;
        if (!data || data->disposed() || data->transparent() || !(alpha > 0)) return std::nullopt;
        const Matrix placed = bitmap->placement(m);
        if (!Bitmap::copies(placed)) return std::nullopt;
        return Picture{bitmap, bitmap->placedRect(placed), alpha};
    };
    return throughParts(o, toDevice, picture);
}

bool holds(const Rectangle& outer, const Rectangle& inner) {
    return !inner.isEmpty() && inner.left() >= outer.left() && inner.top() >= outer.top() &&
           inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// The fill of one colour in one upright rectangle that `o` draws and nothing else, through
// containers of one part each: the whole device pixels it paints wholly and its colour, premultiplied
// by its alpha as the span filler paints it.
struct Fill {
    Rectangle inside;
    uint32_t color;
    double alpha;
};
std::optional<Fill> fillIn(const DisplayObject& o, const Matrix& toDevice) {
    auto fill = [](const DisplayObject& leaf, const Matrix& m, double alpha) -> std::optional<Fill> {
        const auto solid = OpaqueCover::solidFill(leaf, m);
        if (!solid) return std::nullopt;
        alpha *= solid->alpha;
        return Fill{solid->inside, Argb::premultiply(solid->rgb, uint32_t(std::lround(alpha * 255))), alpha};
    };
    return throughParts(o, toDevice, fill);
}

// The next part after `from` (or before it, with step -1) that draws anything.
std::optional<size_t> nextDrawing(const DisplayObjectContainer& c, size_t from, int step, const Matrix& ctm) {
    const auto& children = c.children();
    for (ptrdiff_t i = ptrdiff_t(from) + step; i >= 0 && i < ptrdiff_t(children.size()); i += step) {
        const DisplayObject& next = *children[size_t(i)];
        if (!drawn(next)) continue;
        if (next.filters().empty() && next.boundsIn(next.matrix().concat(ctm)).isEmpty()) continue;
        return size_t(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FoldedFill> FoldedFill::find(const DisplayObjectContainer& c, size_t fill, const Matrix& ctm) {
    const DisplayObject& o = *c.children()[fill];
    if (!drawn(o)) return std::nullopt;
    const auto solid = fillIn(o, o.matrix().concat(ctm));
    if (!solid || !(solid->alpha > 0)) return std::nullopt;
    // An opaque fill lies under the picture drawn next, a translucent one over the picture drawn last.
    const Side side = solid->alpha >= 1 ? Side::Under : Side::Over;
    const auto at = nextDrawing(c, fill, side == Side::Under ? 1 : -1, ctm);
    if (!at) return std::nullopt;
    const DisplayObject& part = *c.children()[*at];
    const auto picture = pictureIn(part, part.matrix().concat(ctm));
    // A picture at full alpha hides an opaque fill as a cover already.
    if (!picture || (side == Side::Under && !(picture->alpha < 1)) || !holds(solid->inside, picture->box))
        return std::nullopt;
    return FoldedFill{*at, picture->bitmap, picture->box, solid->color, side};
}

}  // namespace rt
