#include "runtime/render/RenderPass.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/display/ContentPainter.h"
#include "runtime/paint/DeviceSpace.h"
#include "runtime/paint/PixelStore.h"
#include "runtime/paint/Pixels.h"
#include "runtime/render/FoldedFill.h"
#include "runtime/render/OpaqueCover.h"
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

// Leaves a device rectangle of whole pixels out of the clip; Cairo keeps a clip of whole-pixel boxes
// as a region, which costs nothing to draw through.
void clipOutside(cairo_t* cr, const Rectangle& hole) {
    const Rectangle clip = DeviceSpace::clipExtents(cr);
    const double l = std::floor(clip.left()), t = std::floor(clip.top());
    std::vector<Rectangle> keep;
    OpaqueCover::subtract({l, t, std::ceil(clip.right()) - l, std::ceil(clip.bottom()) - t}, hole, keep);
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const Rectangle& r : keep) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    if (keep.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, rule);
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

// The part of a cache surface over `built` whose filtered pixels are right: where the surface was cut
// short of the object's `full` extent, the filters miss what lies beyond, up to their reach.
Rectangle validPart(const Rectangle& built, const Rectangle& full, const Outsets& out) {
    const double reach = kEdgePad + std::max({out.left, out.top, out.right, out.bottom});
    const double l = built.left() > full.left() ? built.left() + reach : -1e300;
    const double t = built.top() > full.top() ? built.top() + reach : -1e300;
    const double r = built.right() < full.right() ? built.right() - reach : 1e300;
    const double b = built.bottom() < full.bottom() ? built.bottom() - reach : 1e300;
    return {l, t, r - l, b - t};
}

// Clears a new cache surface (memory reused, its contents undefined) except where `o`'s drawing,
// placed on it by `toSurface`, paints every pixel opaque.
void clearAround(cairo_surface_t* surface, const DisplayObject& o, const Matrix& toSurface) {
    const PixelBuffer px = Pixels::of(surface);
    std::vector<Rectangle> covers;
    OpaqueCover::collectBody(o, toSurface, covers);
    Rectangle keep;
    for (const Rectangle& c : covers) {
        const Rectangle inside = c.intersection({0, 0, double(px.width), double(px.height)});
        if (inside.width * inside.height > keep.width * keep.height) keep = inside;
    }
    // Covers are whole pixels.
    const int l = int(keep.left()), t = int(keep.top()), r = int(keep.right()), b = int(keep.bottom());
    for (int y = 0; y < px.height; ++y) {
        uint32_t* row = px.row(y);
        if (keep.isEmpty() || y < t || y >= b) {
            std::fill_n(row, px.width, 0u);
            continue;
        }
        std::fill_n(row, l, 0u);
        std::fill_n(row + r, px.width - r, 0u);
    }
}

void paintGroupWithAlpha(cairo_t* cr, double alpha) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

}  // namespace

// Built afresh rather than copied: the polygon and the hidden list would be copied only to be dropped.
RenderPass RenderPass::withoutPolygon() const {
    RenderPass pass(quality_, coverage_, stats_, snapMoves_);
    pass.view_ = view_;
    return pass;
}

template <typename Draw>
void RenderPass::withPolygonClipped(cairo_t* cr, const Draw& draw) const {
    if (!polygon_) {
        draw(hidden_.empty() ? *this : withoutPolygon());
        return;
    }
    cairo_save(cr);
    polygon_->clip(cr);
    draw(withoutPolygon());
    cairo_restore(cr);
}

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
    const GraphicsPath* path = OpaqueCover::maskPath(mask);
    if (!path) return false;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_new_path(cr);
    if (const auto box = OpaqueCover::maskBox(mask, maskToLocal.concat(DeviceSpace::matrix(cr)))) {
        // An upright rectangle on the device: Cairo clips to a box far faster than to a path.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, box->x, box->y, box->width, box->height);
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
    if (!coverage_) {
        const Matrix toDevice = maskToLocal.concat(DeviceSpace::matrix(cr));
        // Only the part of the mask inside the clip can show; a pixel more keeps its edges' coverage.
        const Rectangle shows = padded(DeviceSpace::clipExtents(cr), 1, 1, 1, 1);
        // An upright box stays Cairo's: a clip of whole pixels costs it nothing.
        if (const auto polygon = OpaqueCover::maskPolygon(mask, toDevice, shows);
            polygon && !OpaqueCover::maskBox(mask, toDevice)) {
            drawInPolygon(o, cr, alpha, ct, perPixel, polygon_ ? polygon_->intersection(*polygon) : *polygon);
            return;
        }
    }
    cairo_save(cr);
    if (clipToMaskPath(mask, maskToLocal, cr)) {
        if (!DeviceSpace::clipExtents(cr).isEmpty())
            drawTinted(o, cr, alpha, ct, perPixel);
        else
            prepareCaches(o, DeviceSpace::matrix(cr));
        cairo_restore(cr);
        return;
    }
    const Rectangle maskArea = mask.boundsIn(maskToLocal.concat(DeviceSpace::matrix(cr)));
    clipToDeviceBox(cr, padded(maskArea, kEdgePad, kEdgePad, kEdgePad, kEdgePad));
    if (DeviceSpace::clipExtents(cr).isEmpty()) {
        cairo_restore(cr);
        return;
    }
    withPolygonClipped(cr, [&](const RenderPass& pass) {
        cairo_push_group(cr);
        pass.drawTinted(o, cr, alpha, ct, perPixel);
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        DeviceSpace::transform(cr, maskToLocal);
        RenderPass(quality_, true).drawPlaced(mask, cr, 1, {});
        cairo_pattern_t* coverage = cairo_pop_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, coverage);
        cairo_pattern_destroy(coverage);
        cairo_pattern_destroy(content);
    });
    cairo_restore(cr);
}

void RenderPass::drawInPolygon(const DisplayObject& o, cairo_t* cr, double alpha, const ColorTransform& ct,
                               bool perPixel, const ClipPolygon& polygon) const {
    RenderPass inside = *this;
    inside.polygon_ = polygon;
    cairo_save(cr);
    clipToDeviceBox(cr, polygon.bounds());
    if (!polygon.empty() && !DeviceSpace::clipExtents(cr).isEmpty())
        inside.drawTinted(o, cr, alpha, ct, perPixel);
    else
        prepareCaches(o, DeviceSpace::matrix(cr));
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
        withPolygonClipped(cr, [&](const RenderPass& pass) {
            cairo_push_group(cr);
            pass.drawSurface(o, cr, 1);
            cairo_pattern_t* group = cairo_pop_group(cr);
            cairo_surface_t* pixels = nullptr;
            cairo_pattern_get_surface(group, &pixels);
            Pixels::applyColorTransform(pixels, ct);
            cairo_set_source(cr, group);
            cairo_paint_with_alpha(cr, alpha);
            cairo_pattern_destroy(group);
        });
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
    withPolygonClipped(cr, [&](const RenderPass& pass) {
        cairo_push_group(cr);
        pass.drawParts(o, c, cr, 1);
        paintGroupWithAlpha(cr, alpha);
    });
    cairo_restore(cr);
}

void RenderPass::drawParts(const DisplayObject& o, const DisplayObjectContainer* c, cairo_t* cr, double alpha) const {
    if (!c || c->numChildren() == 0) {
        drawContent(o, cr, alpha);
        return;
    }
    Occlusion content;
    const std::vector<Occlusion> children = occlusions(*c, cr, alpha, content);
    auto drawLeavingOut = [&](const Occlusion& occlusion, const auto& draw) {
        if (occlusion.hidden) return;
        // Copied only when opaque polygons lie over the part or it paints a left-out fill: most parts
        // draw with this pass as it is.
        std::optional<RenderPass> under;
        if (!occlusion.hiddenBy.empty() || occlusion.fills) {
            under = *this;
            under->hidden_.insert(under->hidden_.end(), occlusion.hiddenBy.begin(), occlusion.hiddenBy.end());
            if (occlusion.fills) {
                under->fills_ = occlusion.fills;
                under->fillsFor_ = occlusion.fillsFor;
            }
        }
        const RenderPass& pass = under ? *under : *this;
        if (!occlusion.under) {
            draw(pass);
            return;
        }
        cairo_save(cr);
        clipOutside(cr, *occlusion.under);
        draw(pass);
        cairo_restore(cr);
    };
    drawLeavingOut(content, [&](const RenderPass& pass) { pass.drawContent(o, cr, alpha); });
    for (size_t i = 0; i < children.size(); ++i)
        drawLeavingOut(children[i], [&](const RenderPass& pass) { pass.drawChild(*c->children()[i], cr, alpha); });
}

std::vector<RenderPass::Occlusion> RenderPass::occlusions(const DisplayObjectContainer& c, cairo_t* cr, double alpha,
                                                          Occlusion& content) const {
    const auto& children = c.children();
    std::vector<Occlusion> result(children.size());
    if (coverage_) return result;
    const Matrix ctm = DeviceSpace::matrix(cr);
    const Rectangle clip = DeviceSpace::clipExtents(cr);
    std::vector<Rectangle> covers;
    std::vector<ClipPolygon> polygons;
    std::vector<std::pair<size_t, FoldedFill>> shades;  // each fill over a picture, by the fill's index
    // The fills a picture's part paints, for a fill found next to it.
    auto fold = [&](Occlusion& part, const FoldedFill& found) -> FillsAround& {
        if (!part.fills) part.fills = FillsAround{found.box, std::nullopt, std::nullopt};
        part.fillsFor = found.picture;
        return *part.fills;
    };
    auto occlusionOf = [&](const Rectangle& extent) {
        Occlusion occlusion;
        const Rectangle shows = extent.intersection(clip);
        if (shows.isEmpty()) return occlusion;
        for (const ClipPolygon& p : polygons)
            if (p.bounds().intersects(shows)) occlusion.hiddenBy.push_back(p);
        if (covers.empty()) return occlusion;
        occlusion.hidden = OpaqueCover::hides(covers, shows);
        if (!occlusion.hidden) occlusion.under = OpaqueCover::mostOf(covers, shows);
        return occlusion;
    };
    for (size_t i = children.size(); i-- > 0;) {
        const DisplayObject& child = *children[i];
        if (!child.visible() || child.isMask()) continue;
        const Matrix toDevice = child.matrix().concat(ctm);
        // An opaque fill with a faded picture drawn next: the picture paints the fill's colour itself,
        // so its box counts as a cover here and below.
        const auto folded = alpha >= 1 ? FoldedFill::find(c, i, ctm) : std::nullopt;
        if (folded && folded->side == FoldedFill::Side::Under && !result[folded->child].hidden) {
            covers.push_back(folded->box);
            fold(result[folded->child], *folded).under = folded->color;
        }
        const Outsets out = filterOutsets(child);
        result[i] = occlusionOf(padded(child.boundsIn(toDevice), kEdgePad + out.left, kEdgePad + out.top,
                                       kEdgePad + out.right, kEdgePad + out.bottom));
        if (result[i].hidden) continue;
        // A translucent fill over the picture drawn last before it: the picture paints it, and the
        // fill leaves its box out.
        if (folded && folded->side == FoldedFill::Side::Over && !result[i].under && result[i].hiddenBy.empty()) {
            result[i].under = folded->box;
            shades.push_back({i, *folded});
        }
        OpaqueCover::collect(child, toDevice, covers);
        if (polygons.size() < OpaqueCover::kMaxPolygons)
            if (auto p = OpaqueCover::polygon(child, toDevice)) polygons.push_back(std::move(*p));
    }
    for (const auto& [at, shade] : shades) {
        if (result[shade.child].hidden)
            result[at].under.reset();  // the picture does not draw: the fill draws all of itself
        else
            fold(result[shade.child], shade).over = shade.color;
    }
    const Rectangle own = c.contentBounds();
    if (!own.isEmpty()) content = occlusionOf(padded(ctm.transformRect(own), kEdgePad, kEdgePad, kEdgePad, kEdgePad));
    return result;
}

void RenderPass::drawContent(const DisplayObject& o, cairo_t* cr, double alpha) const {
    const Rectangle bounds = o.contentBounds();
    if (bounds.isEmpty()) return;
    const Rectangle device = DeviceSpace::matrix(cr).transformRect(bounds);
    if (!padded(device, kEdgePad, kEdgePad, kEdgePad, kEdgePad).intersects(DeviceSpace::clipExtents(cr))) return;
    if (const auto* painter = dynamic_cast<const ContentPainter*>(&o)) {
        const FillsAround* fills = fills_ && fillsFor_ == &o ? &*fills_ : nullptr;
        painter->paintContent(cr, {alpha, quality_ != StageQuality::Low, coverage_, polygon_ ? &*polygon_ : nullptr,
                                   hidden_.empty() ? nullptr : &hidden_, fills});
        return;
    }
    withPolygonClipped(cr, [&](const RenderPass&) {
        if (alpha >= 1) {
            o.renderContent(cr);
            return;
        }
        cairo_push_group(cr);
        o.renderContent(cr);
        paintGroupWithAlpha(cr, alpha);
    });
}

SurfaceCache& RenderPass::cacheOf(const DisplayObject& o) {
    auto& slot = o.renderCache();
    if (auto* cache = dynamic_cast<SurfaceCache*>(slot.get())) return *cache;
    slot = std::make_unique<SurfaceCache>();
    return static_cast<SurfaceCache&>(*slot);
}

void RenderPass::prepareCaches(const DisplayObject& o, const Matrix& toDevice) const {
    if (!o.visible() || o.isMask() || coverage_) return;
    if (!o.cacheAsBitmap()) {
        if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
            for (const auto& child : c->children()) prepareCaches(*child, child->matrix().concat(toDevice));
        return;
    }
    const double ix = std::floor(toDevice.tx), iy = std::floor(toDevice.ty);
    Matrix placement = toDevice;
    placement.tx -= ix;
    placement.ty -= iy;
    SurfaceCache& cache = cacheOf(o);
    if (cache.looksAs(o.renderVersion(), placement, quality_)) return;
    if (!o.boundsIn(toDevice).intersects(padded(view_, view_.width, view_.height, view_.width, view_.height))) return;
    rebuildCache(o, placement, cache, {view_.x - ix, view_.y - iy, view_.width, view_.height});
}

void RenderPass::drawCached(const DisplayObject& o, cairo_t* cr, double alpha) const {
    const Matrix ctm = DeviceSpace::matrix(cr);
    const double ix = std::floor(ctm.tx), iy = std::floor(ctm.ty);
    Matrix placement = ctm;
    placement.tx -= ix;
    placement.ty -= iy;
    SurfaceCache* cache = &cacheOf(o);
    // What can show, relative to the whole-pixel origin.
    const Rectangle clip = DeviceSpace::clipExtents(cr);
    Rectangle shows = deviceExtent(o, cr).intersection(clip);
    shows.x -= ix;
    shows.y -= iy;
    double dx = 0, dy = 0;
    bool fits = cache->looksAs(o.renderVersion(), placement, quality_);
    if (fits && !cache->sameOffset(placement)) {
        fits = snapMoves_;
        dx = std::round(placement.tx - cache->placement.tx);
        dy = std::round(placement.ty - cache->placement.ty);
    }
    if (fits && !shows.isEmpty()) {
        const Rectangle need{shows.x - dx, shows.y - dy, shows.width, shows.height};
        fits = OpaqueCover::hides({cache->valid}, need);
    }
    if (!fits) {
        dx = dy = 0;
        rebuildCache(o, placement, *cache, {clip.x - ix, clip.y - iy, clip.width, clip.height});
    } else if (!cache->sameOffset(placement) && stats_) {
        stats_->snapped = true;
    }
    if (!cache->surface || shows.isEmpty()) return;
    const int left = int(ix + dx) + cache->x, top = int(iy + dy) + cache->y;
    if (polygon_ &&
        polygon_->paint(cr, ClipPolygon::Source::image(Pixels::of(cache->surface), left, top), alpha, &hidden_))
        return;
    cairo_save(cr);
    if (polygon_) polygon_->clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, cache->surface, left, top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The cache covers the object where it shows or could come into view with a move of up to the view's
// size, so neighbours just outside a window are ready when a move brings them in.
void RenderPass::rebuildCache(const DisplayObject& o, const Matrix& placement, SurfaceCache& cache,
                              const Rectangle& clip) const {
    const Outsets out = filterOutsets(o);
    const Rectangle full = padded(o.boundsIn(placement), kEdgePad + out.left, kEdgePad + out.top,
                                  kEdgePad + out.right, kEdgePad + out.bottom);
    const double reachX = std::max(view_.width, clip.width), reachY = std::max(view_.height, clip.height);
    Rectangle area = full.intersection(padded(clip, reachX, reachY, reachX, reachY));
    if (area.width > BitmapData::kMaxSide || area.height > BitmapData::kMaxSide ||
        area.width * area.height > double(BitmapData::kMaxPixels))
        area = full.intersection(clip);
    if (cache.surface) cairo_surface_destroy(cache.surface);
    cache.surface = nullptr;
    cache.version = o.renderVersion();
    cache.placement = placement;
    cache.quality = quality_;
    cache.built = true;
    cache.valid = {};
    if (stats_) ++stats_->cacheRebuilds;
    if (area.isEmpty()) return;
    const int l = int(std::floor(area.left())), t = int(std::floor(area.top()));
    const int w = int(std::ceil(area.right())) - l, h = int(std::ceil(area.bottom())) - t;
    cairo_surface_t* surface = PixelStore::createSurface(true, w, h);
    if (!surface) return;
    clearAround(surface, o, placement.concat(Matrix(1, 0, 0, 1, -l, -t)));
    cairo_t* c2 = cairo_create(surface);
    prepare(c2);
    cairo_translate(c2, -l, -t);
    DeviceSpace::transform(c2, placement);
    withoutPolygon().drawBody(o, c2, 1);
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
    cache.valid = validPart({double(l), double(t), double(w), double(h)}, full, out);
}

}  // namespace rt
