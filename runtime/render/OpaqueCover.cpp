#include "runtime/render/OpaqueCover.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/ContentPainter.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/GraphicsPath.h"
#include "runtime/filters/BitmapFilter.h"

namespace rt {

namespace {

bool upright(const Matrix& m) { return std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9; }

// The whole device pixels inside `r`, less `inset` on each side.
Rectangle innerPixels(const Rectangle& r, double inset) {
    const double l = std::ceil(r.left() + inset), t = std::ceil(r.top() + inset);
    const double rr = std::floor(r.right() - inset), b = std::floor(r.bottom() - inset);
    if (rr <= l || b <= t) return {};
    return {l, t, rr - l, b - t};
}

bool keepsOpaque(const DisplayObject& o) {
    if (!o.visible() || o.isMask() || o.alpha() < 1 || !o.colorTransform().isIdentity()) return false;
    return std::all_of(o.filters().begin(), o.filters().end(), [](const auto& f) { return f->keepsOpaquePixels(); });
}

// `cached`: drawn from a cached surface of its own or of a container, which a move may show up to half
// a pixel off its place until it comes to rest.
std::optional<Rectangle> bitmapCover(const Bitmap& bitmap, const Matrix& toDevice, bool cached) {
    const auto& data = bitmap.bitmapData();
    if (!data || data->disposed() || data->transparent() || !upright(toDevice)) return std::nullopt;
    const Rectangle r = toDevice.transformRect(data->rect());
    // A scaled or sub-pixel bitmap fades over its edge pixel.
    const bool exact = toDevice.a == 1 && toDevice.d == 1 && toDevice.tx == std::floor(toDevice.tx) &&
                       toDevice.ty == std::floor(toDevice.ty) && !cached;
    return innerPixels(r, exact ? 0 : 1);
}

// Bands of rows a cover is cut into under a convex outline, so that a slanted side leaves more of it.
constexpr int kOutlineBands = 4;

// The columns of `r` that a convex outline lets through wholly in its first and last rows: by
// convexity every row between lets them through too. A cached surface may show up to half a pixel
// off its place, so there the outline must let through one row and column more on each side.
Rectangle insideOutline(const Rectangle& r, const ClipPolygon& outline, bool cached) {
    const int room = cached ? 1 : 0;
    const int top = int(r.top()) - room, bottom = int(r.bottom()) - 1 + room;
    int topFrom = 0, topTo = 0, bottomFrom = 0, bottomTo = 0;
    if (r.isEmpty() || !outline.inside(top, topFrom, topTo) || !outline.inside(bottom, bottomFrom, bottomTo))
        return {};
    const double from = std::max(double(std::max(topFrom, bottomFrom) + room), r.left());
    const double to = std::min(double(std::min(topTo, bottomTo) - room), r.right());
    if (to <= from) return {};
    return {from, r.top(), to - from, r.height};
}

// Rows farther than this from the origin are counted in no band (a script may place an object at 1e12).
constexpr double kFarthestRow = 1e9;

// `r` (whole pixels) in bands of rows, each narrowed to what the outline lets through.
void addInsideOutline(const Rectangle& r, const ClipPolygon& outline, bool cached, std::vector<Rectangle>& out) {
    const Rectangle reach = outline.bounds();
    const double first = std::max(r.top(), std::floor(reach.top()));
    const double last = std::min(r.bottom(), std::ceil(reach.bottom()));
    if (!(first < last) || std::abs(first) > kFarthestRow || std::abs(last) > kFarthestRow) return;
    const int top = int(first), rows = int(last - first);
    for (int b = 0; b < kOutlineBands; ++b) {
        const int from = top + rows * b / kOutlineBands, to = top + rows * (b + 1) / kOutlineBands;
        if (to <= from) continue;
        const Rectangle band = insideOutline({r.x, double(from), r.width, double(to - from)}, outline, cached);
        if (!band.isEmpty()) out.push_back(band);
    }
}

// A rectangle that one already kept holds adds nothing and would only take a place among kMaxRects.
void add(std::vector<Rectangle>& out, const std::optional<Rectangle>& r) {
    if (r && !r->isEmpty() && !OpaqueCover::hides(out, *r)) out.push_back(*r);
}

// Pixels that a bitmap's smoothed or cached drawing may leave translucent along its edge.
constexpr double kFadingEdge = 2;
// Containers searched below an object for an opaque polygon; deeper ones are not worth the walk.
constexpr int kPolygonDepth = 3;

std::optional<ClipPolygon> bitmapPolygon(const Bitmap& bitmap, const Matrix& toDevice) {
    const auto& data = bitmap.bitmapData();
    if (!data || data->disposed() || data->transparent() || !toDevice.isInvertible()) return std::nullopt;
    const Rectangle r = data->rect();
    const auto quad = ClipPolygon::convex({toDevice.transformPoint({r.left(), r.top()}),
                                           toDevice.transformPoint({r.right(), r.top()}),
                                           toDevice.transformPoint({r.right(), r.bottom()}),
                                           toDevice.transformPoint({r.left(), r.bottom()})});
    if (!quad) return std::nullopt;
    return quad->inset(kFadingEdge);
}

double areaOf(const ClipPolygon& p) { return p.bounds().width * p.bounds().height; }

std::optional<ClipPolygon> opaquePolygon(const DisplayObject& o, const Matrix& toDevice, int depth) {
    if (!keepsOpaque(o)) return std::nullopt;
    std::optional<ClipPolygon> area;
    if (const auto* bitmap = dynamic_cast<const Bitmap*>(&o)) {
        area = bitmapPolygon(*bitmap, toDevice);
    } else if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o); c && depth > 0) {
        for (const auto& child : c->children()) {
            auto p = opaquePolygon(*child, child->matrix().concat(toDevice), depth - 1);
            if (p && (!area || areaOf(*p) > areaOf(*area))) area = std::move(p);
        }
    }
    if (!area || area->empty()) return std::nullopt;
    if (o.mask()) {
        const auto cut = OpaqueCover::maskPolygon(*o.mask(), o.maskToLocal().concat(toDevice));
        if (!cut) return std::nullopt;
        area = area->intersection(*cut);
    }
    if (area->empty()) return std::nullopt;
    return area;
}

void keepLargest(std::vector<Rectangle>& out) {
    if (out.size() <= OpaqueCover::kMaxRects) return;
    std::sort(out.begin(), out.end(),
              [](const Rectangle& a, const Rectangle& b) { return a.width * a.height > b.width * b.height; });
    out.resize(OpaqueCover::kMaxRects);
}

}  // namespace

const GraphicsPath* OpaqueCover::maskPath(const DisplayObject& mask) {
    const auto* painter = dynamic_cast<const ContentPainter*>(&mask);
    const Graphics* g = painter ? painter->vectorContent() : nullptr;
    const GraphicsPath* path = g ? g->clipPath() : nullptr;
    if (!path || mask.mask()) return nullptr;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&mask); c && c->numChildren() > 0) return nullptr;
    return path;
}

std::optional<ClipPolygon> OpaqueCover::maskPolygon(const DisplayObject& mask, const Matrix& maskToDevice,
                                                    const std::optional<Rectangle>& within) {
    const GraphicsPath* path = maskPath(mask);
    auto corners = path ? path->asPolygon() : std::nullopt;
    if (!corners) return std::nullopt;
    for (Point& p : *corners) p = maskToDevice.transformPoint(p);
    return within ? ClipPolygon::convexWithin(*corners, *within) : ClipPolygon::convex(*corners);
}

std::optional<ClipPolygon> OpaqueCover::polygon(const DisplayObject& o, const Matrix& toDevice) {
    return opaquePolygon(o, toDevice, kPolygonDepth);
}

std::optional<OpaqueCover::SolidFill> OpaqueCover::solidFill(const DisplayObject& o, const Matrix& toDevice,
                                                             bool cached) {
    // Checked before the cast, which costs more: most containers draw nothing of their own.
    if (!upright(toDevice) || o.contentBounds().isEmpty()) return std::nullopt;
    const auto* painter = dynamic_cast<const ContentPainter*>(&o);
    const Graphics* g = painter ? painter->vectorContent() : nullptr;
    const auto fill = g ? g->soleFill() : std::nullopt;
    if (!fill || fill->style->kind != FillStyle::Kind::Solid) return std::nullopt;
    const auto rect = fill->path->asRectangle();
    if (!rect) return std::nullopt;
    return SolidFill{innerPixels(toDevice.transformRect(*rect), cached ? 1 : 0), fill->style->rgb & 0xFFFFFF,
                     std::clamp(fill->style->alpha, 0.0, 1.0)};
}

std::optional<Rectangle> OpaqueCover::maskBox(const DisplayObject& mask, const Matrix& maskToDevice) {
    const GraphicsPath* path = maskPath(mask);
    const auto rect = path ? path->asRectangle() : std::nullopt;
    if (!rect || !upright(maskToDevice)) return std::nullopt;
    return maskToDevice.transformRect(*rect);
}

void OpaqueCover::collect(const DisplayObject& o, const Matrix& toDevice, std::vector<Rectangle>& out) {
    collectCovers(o, toDevice, false, out);
}

void OpaqueCover::collectCovers(const DisplayObject& o, const Matrix& toDevice, bool cached,
                                std::vector<Rectangle>& out) {
    if (!keepsOpaque(o)) return;
    cached = cached || o.cacheAsBitmap();
    std::optional<Rectangle> cut;
    std::optional<ClipPolygon> outline;
    if (o.mask()) {
        const Matrix maskToDevice = o.maskToLocal().concat(toDevice);
        cut = maskBox(*o.mask(), maskToDevice);
        // Only the part of the outline over the object counts: the curl's bends far outside it.
        if (!cut) outline = maskPolygon(*o.mask(), maskToDevice, toDevice.transformRect(o.localBounds()));
        if (!cut && !outline) return;
    }
    const size_t first = out.size();
    collectDrawn(o, toDevice, cached, out);
    if (cut) {
        const Rectangle inner = innerPixels(*cut, 0);
        for (size_t i = first; i < out.size(); ++i) out[i] = out[i].intersection(inner);
        out.erase(std::remove_if(out.begin() + std::ptrdiff_t(first), out.end(),
                                 [](const Rectangle& r) { return r.isEmpty(); }),
                  out.end());
    } else if (outline) {
        const std::vector<Rectangle> whole(out.begin() + std::ptrdiff_t(first), out.end());
        out.resize(first);
        for (const Rectangle& r : whole) addInsideOutline(r, *outline, cached, out);
    }
    keepLargest(out);
}

void OpaqueCover::collectDrawn(const DisplayObject& o, const Matrix& toDevice, bool cached,
                               std::vector<Rectangle>& out) {
    if (const auto* bitmap = dynamic_cast<const Bitmap*>(&o)) {
        add(out, bitmapCover(*bitmap, toDevice, cached));
        return;
    }
    if (const auto fill = solidFill(o, toDevice, cached); fill && fill->alpha >= 1) add(out, fill->inside);
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (const auto& child : c->children()) collectCovers(*child, child->matrix().concat(toDevice), cached, out);
}

void OpaqueCover::collectBody(const DisplayObject& o, const Matrix& toDevice, std::vector<Rectangle>& out) {
    collectDrawn(o, toDevice, false, out);
    keepLargest(out);
}

bool OpaqueCover::hides(const std::vector<Rectangle>& covers, const Rectangle& r) {
    return std::any_of(covers.begin(), covers.end(), [&](const Rectangle& c) {
        return r.left() >= c.left() && r.top() >= c.top() && r.right() <= c.right() && r.bottom() <= c.bottom();
    });
}

std::optional<Rectangle> OpaqueCover::mostOf(const std::vector<Rectangle>& covers, const Rectangle& r) {
    std::optional<Rectangle> best;
    double bestArea = r.width * r.height / 2;
    for (const Rectangle& c : covers) {
        const Rectangle overlap = c.intersection(r);
        if (overlap.isEmpty() || overlap.width * overlap.height < bestArea) continue;
        bestArea = overlap.width * overlap.height;
        best = c;
    }
    return best;
}

void OpaqueCover::subtract(const Rectangle& from, const Rectangle& cut, std::vector<Rectangle>& out) {
    const Rectangle overlap = from.intersection(cut);
    if (overlap.isEmpty()) {
        out.push_back(from);
        return;
    }
    auto keep = [&out](double x, double y, double w, double h) {
        if (w > 0 && h > 0) out.push_back({x, y, w, h});
    };
    keep(from.x, from.y, from.width, overlap.y - from.y);
    keep(from.x, overlap.bottom(), from.width, from.bottom() - overlap.bottom());
    keep(from.x, overlap.y, overlap.x - from.x, overlap.height);
    keep(overlap.right(), overlap.y, from.right() - overlap.right(), overlap.height);
}

}  // namespace rt
