#include "runtime/render/FadedPicture.h"

#include <algorithm>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"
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

// The faded picture that `o` draws and nothing else, through containers of one part each.
std::optional<FadedPicture> pictureIn(const DisplayObject& o, Matrix toDevice, double alpha, size_t child) {
    const DisplayObject* at = &o;
    for (;;) {
        if (!plain(*at)) return std::nullopt;
        alpha = alphaWithin(*at, alpha);
        if (const auto* bitmap = dynamic_cast<const Bitmap*>(at)) {
            const auto& data = bitmap->bitmapData();
            if (!data || data->disposed() || data->transparent() || !(alpha > 0 && alpha < 1)) return std::nullopt;
            const Matrix placed = bitmap->placement(toDevice);
            if (!Bitmap::copies(placed)) return std::nullopt;
            return FadedPicture{child, bitmap, {bitmap->placedRect(placed), 0}};
        }
        const auto* c = dynamic_cast<const DisplayObjectContainer*>(at);
        const DisplayObject* part = c ? onlyPart(*c) : nullptr;
        if (!part) return std::nullopt;
        toDevice = part->matrix().concat(toDevice);
        at = part;
    }
}

bool holds(const Rectangle& outer, const Rectangle& inner) {
    return !inner.isEmpty() && inner.left() >= outer.left() && inner.top() >= outer.top() &&
           inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

// The opaque fill of one colour that `o` draws and nothing else, through containers of one part each.
std::optional<OpaqueCover::SolidFill> fillIn(const DisplayObject& o, Matrix toDevice) {
    const DisplayObject* at = &o;
    for (;;) {
        if (!plain(*at) || !(alphaWithin(*at, 1) >= 1)) return std::nullopt;
        const auto* c = dynamic_cast<const DisplayObjectContainer*>(at);
        if (!c || c->numChildren() == 0) return OpaqueCover::solidFill(*at, toDevice);
        const DisplayObject* part = onlyPart(*c);
        if (!part) return std::nullopt;
        toDevice = part->matrix().concat(toDevice);
        at = part;
    }
}

}  // namespace

std::optional<FadedPicture> FadedPicture::over(const DisplayObjectContainer& c, size_t fill, const Matrix& ctm) {
    const auto& children = c.children();
    const DisplayObject& paper = *children[fill];
    if (!drawn(paper)) return std::nullopt;
    const auto solid = fillIn(paper, paper.matrix().concat(ctm));
    if (!solid || solid->inside.isEmpty()) return std::nullopt;
    for (size_t i = fill + 1; i < children.size(); ++i) {
        const DisplayObject& next = *children[i];
        const Matrix toDevice = next.matrix().concat(ctm);
        // Parts that draw nothing may lie between; anything else ends the search.
        if (!drawn(next) || (next.filters().empty() && next.boundsIn(toDevice).isEmpty())) continue;
        auto faded = pictureIn(next, toDevice, 1, i);
        if (!faded || !holds(solid->inside, faded->underlay.box)) return std::nullopt;
        faded->underlay.color = solid->color;
        return faded;
    }
    return std::nullopt;
}

}  // namespace rt
