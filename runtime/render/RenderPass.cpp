#include "runtime/render/RenderPass.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/display/ContentPainter.h"
#include "runtime/paint/DeviceSpace.h"
#include "runtime/paint/Pixels.h"
#include "runtime/render/SurfaceCache.h"

namespace rt {

namespace {

// Room around drawn bounds for what bounds do not see: hairlines, antialiased edges.
constexpr double kEdgePad = 2;

Rectangle padded(const Rectangle& r, double left, double top, double right, double bottom) {
    return {r.x - left, r.y - top, r.width + left + right, r.height + top + bottom};
}

// Narrows the clip to whole device pixels around `r` (cheap for Cairo: a box).
void clipToDeviceBox(cairo_t* cr, const Rectangle& r) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    if (r.isEmpty()) {
        cairo_rectangle(cr, 0, 0, 0, 0);
    } else {
        const double l = std::floor(r.left()), t = std::floor(r.top());
        cairo_rectangle(cr, l, t, std::ceil(r.right()) - l, std::ceil(r.bottom()) - t);
    }
    cairo_clip(cr);
    cairo_set_matrix(cr, &saved);
}

Outsets filterOutsets(const DisplayObject& o) {
    Outsets sum;
    for (const auto& f : o.filters()) sum = sum + f->outsets();
    return sum;
}

// Where `o` can draw on the device, filters included.
Rectangle deviceExtent(const DisplayObject& o, cairo_t* cr) {
    const Outsets out = filterOutsets(o);
    return padded(o.boundsIn(DeviceSpace::matrix(cr)), kEdgePad + out.left, kEdgePad + out.top, kEdgePad + out.right,
                  kEdgePad + out.bottom);
}

bool hasOneVisualPartAtMost(const DisplayObject& o, const DisplayObjectContainer* c) {
    int parts = o.contentBounds().isEmpty() ? 0 : 1;
    if (!c) return true;
    for (const auto& child : c->children()) {
        if (!child->visible() || child->isMask()) continue;
        if (++parts > 1) return false;
    }
    return true;
}

void paintGroupWithAlpha(cairo_t* cr, double alpha) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

}  // namespace

void RenderPass::prepare(cairo_t* cr) const {
    switch (quality_) {
        case StageQuality::Low: cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); break;
        case StageQuality::Medium: cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST); break;
        case StageQuality::High:
        case StageQuality::Best: cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT); break;
    }
}

void RenderPass::drawChild(const DisplayObject& o, cairo_t* cr, double alpha) const {
    if (!o.visible() || o.isMask()) return;
    cairo_save(cr);
    DeviceSpace::transform(cr, o.matrix());
    drawPlaced(o, cr, alpha * std::clamp(o.alpha(), 0.0, 1.0), o.colorTransform());
    cairo_restore(cr);
}

void RenderPass::drawPlaced(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct) const {
    bool perPixel = false;
    if (coverage_)
        alpha = 1;
    else if (ct.isAlphaOnly())
        alpha *= std::clamp(ct.alphaMultiplier, 0.0, 1.0);
    else
        perPixel = true;
    if (!perPixel && !(alpha > 0)) return;
    if (o.mask())
        drawThroughMask(o, cr, alpha, ct, perPixel);
    else
        drawTinted(o, cr, alpha, ct, perPixel);
}

bool RenderPass::clipToMaskPath(const DisplayObject& mask, const Matrix& maskToLocal, cairo_t* cr) const {
    const auto* painter = dynamic_cast<const ContentPainter*>(&mask);
    const Graphics* g = painter ? painter->vectorContent() : nullptr;
    const GraphicsPath* path = g ? g->clipPath() : nullptr;
    if (!path || mask.mask()) return false;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&mask); c && c->numChildren() > 0) return false;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    const Matrix toDevice = maskToLocal.concat(DeviceSpace::matrix(cr));
    const auto rect = path->asRectangle();
    cairo_new_path(cr);
    if (rect && std::abs(toDevice.b) < 1e-9 && std::abs(toDevice.c) < 1e-9) {
        // An upright rectangle on the device: Cairo clips to a box far faster than to a path.
        const Rectangle r = toDevice.transformRect(*rect);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    } else {
        DeviceSpace::transform(cr, maskToLocal);
        path->append(cr);
    }
    cairo_set_matrix(cr, &saved);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    return true;
}

void RenderPass::drawThroughMask(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct,
                                 bool perPixel) const {
    const DisplayObject& mask = *o.mask();
    const Matrix maskToLocal = o.maskToLocal();
    cairo_save(cr);
    if (clipToMaskPath(mask, maskToLocal, cr)) {
        if (!DeviceSpace::clipExtents(cr).isEmpty()) drawTinted(o, cr, alpha, ct, perPixel);
        cairo_restore(cr);
        return;
    }
    const Rectangle maskArea = mask.boundsIn(maskToLocal.concat(DeviceSpace::matrix(cr)));
    clipToDeviceBox(cr, padded(maskArea, kEdgePad, kEdgePad, kEdgePad, kEdgePad));
    if (DeviceSpace::clipExtents(cr).isEmpty()) {
        cairo_restore(cr);
        return;
    }
    cairo_push_group(cr);
    drawTinted(o, cr, alpha, ct, perPixel);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    DeviceSpace::transform(cr, maskToLocal);
    RenderPass(quality_, true).drawPlaced(mask, cr, 1, {});
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, coverage);
    cairo_pattern_destroy(coverage);
    cairo_pattern_destroy(content);
    cairo_restore(cr);
}

void RenderPass::drawTinted(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct,
                            bool perPixel) const {
    if (!perPixel) {
        drawSurface(o, cr, alpha);
        return;
    }
    cairo_save(cr);
    clipToDeviceBox(cr, deviceExtent(o, cr));
    if (!DeviceSpace::clipExtents(cr).isEmpty()) {
        cairo_push_group(cr);
        drawSurface(o, cr, 1);
        cairo_pattern_t* group = cairo_pop_group(cr);
        cairo_surface_t* pixels = nullptr;
        cairo_pattern_get_surface(group, &pixels);
        Pixels::applyColorTransform(pixels, ct);
        cairo_set_source(cr, group);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(group);
    }
    cairo_restore(cr);
}

void RenderPass::drawSurface(const DisplayObject& o, cairo_t* cr, double alpha) const {
    if (coverage_) {
        drawBody(o, cr, alpha);
        return;
    }
    if (o.cacheAsBitmap()) {
        drawCached(o, cr, alpha);
        return;
    }
    if (o.renderCache()) o.renderCache().reset();  // filters removed: the cache is of no further use
    drawBody(o, cr, alpha);
}

void RenderPass::drawBody(const DisplayObject& o, cairo_t* cr, double alpha) const {
    const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o);
    // A single part takes the alpha in its own paint; overlapping parts need a group to fade as one.
    if (alpha >= 1 || hasOneVisualPartAtMost(o, c)) {
        drawParts(o, c, cr, alpha);
        return;
    }
    cairo_save(cr);
    clipToDeviceBox(cr, deviceExtent(o, cr));
    cairo_push_group(cr);
    drawParts(o, c, cr, 1);
    paintGroupWithAlpha(cr, alpha);
    cairo_restore(cr);
}

void RenderPass::drawParts(const DisplayObject& o, const DisplayObjectContainer* c, cairo_t* cr, double alpha) const {
    drawContent(o, cr, alpha);
    if (!c) return;
    for (const auto& child : c->children()) drawChild(*child, cr, alpha);
}

void RenderPass::drawContent(const DisplayObject& o, cairo_t* cr, double alpha) const {
    const Rectangle bounds = o.contentBounds();
    if (bounds.isEmpty()) return;
    const Rectangle device = DeviceSpace::matrix(cr).transformRect(bounds);
    if (!padded(device, kEdgePad, kEdgePad, kEdgePad, kEdgePad).intersects(DeviceSpace::clipExtents(cr))) return;
    if (const auto* painter = dynamic_cast<const ContentPainter*>(&o)) {
        painter->paintContent(cr, {alpha, quality_ != StageQuality::Low, coverage_});
        return;
    }
    if (alpha >= 1) {
        o.renderContent(cr);
        return;
    }
    cairo_push_group(cr);
    o.renderContent(cr);
    paintGroupWithAlpha(cr, alpha);
}

void RenderPass::drawCached(const DisplayObject& o, cairo_t* cr, double alpha) const {
    const Matrix ctm = DeviceSpace::matrix(cr);
    const double ix = std::floor(ctm.tx), iy = std::floor(ctm.ty);
    Matrix placement = ctm;
    placement.tx -= ix;
    placement.ty -= iy;
    auto& slot = o.renderCache();
    auto* cache = dynamic_cast<SurfaceCache*>(slot.get());
    if (!cache) {
        slot = std::make_unique<SurfaceCache>();
        cache = static_cast<SurfaceCache*>(slot.get());
    }
    if (!cache->matches(o.renderVersion(), placement, quality_)) {
        Rectangle clip = DeviceSpace::clipExtents(cr);
        clip.x -= ix;
        clip.y -= iy;
        rebuildCache(o, placement, *cache, clip);
    }
    if (!cache->surface) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, cache->surface, ix + cache->x, iy + cache->y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void RenderPass::rebuildCache(const DisplayObject& o, const Matrix& placement, SurfaceCache& cache,
                              const Rectangle& clip) const {
    const Outsets out = filterOutsets(o);
    Rectangle area = padded(o.boundsIn(placement), kEdgePad + out.left, kEdgePad + out.top, kEdgePad + out.right,
                            kEdgePad + out.bottom);
    const bool whole = area.width <= BitmapData::kMaxSide && area.height <= BitmapData::kMaxSide &&
                       area.width * area.height <= double(BitmapData::kMaxPixels);
    if (!whole) {
        // Too big to keep: draw only what can show, with room for the filters to reach in.
        const double reach = out.left + out.top + out.right + out.bottom;
        area = area.intersection(padded(clip, reach, reach, reach, reach));
    }
    if (cache.surface) cairo_surface_destroy(cache.surface);
    cache.surface = nullptr;
    cache.version = whole ? o.renderVersion() : 0;  // 0 never matches: redrawn each time
    cache.placement = placement;
    cache.quality = quality_;
    if (area.isEmpty()) return;
    const int l = int(std::floor(area.left())), t = int(std::floor(area.top()));
    const int w = int(std::ceil(area.right())) - l, h = int(std::ceil(area.bottom())) - t;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c2 = cairo_create(surface);
    prepare(c2);
    cairo_translate(c2, -l, -t);
    DeviceSpace::transform(c2, placement);
    drawBody(o, c2, 1);
    cairo_destroy(c2);
    if (!o.filters().empty()) {
        cairo_surface_flush(surface);
        PixelBuffer buf{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), w, h,
                        cairo_image_surface_get_stride(surface)};
        for (const auto& f : o.filters()) f->apply(buf);
        cairo_surface_mark_dirty(surface);
    }
    cache.surface = surface;
    cache.x = l;
    cache.y = t;
}

}  // namespace rt
