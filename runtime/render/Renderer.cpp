#include "runtime/render/Renderer.h"

#include <cairo.h>
#include <cmath>
#include <optional>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/paint/DeviceSpace.h"
#include "runtime/render/RenderPass.h"

namespace rt {

namespace {

// A child that overwrites its whole rectangle: an opaque bitmap drawn as a plain copy.
std::optional<Rectangle> opaqueCover(const DisplayObject& o) {
    const auto* bitmap = dynamic_cast<const Bitmap*>(&o);
    if (!bitmap || !bitmap->visible() || bitmap->isMask() || bitmap->alpha() < 1 || bitmap->mask() ||
        !bitmap->colorTransform().isIdentity() || bitmap->cacheAsBitmap())
        return std::nullopt;
    const auto& data = bitmap->bitmapData();
    const Matrix& m = o.matrix();
    if (!data || data->disposed() || data->transparent() || m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 ||
        m.tx != std::floor(m.tx) || m.ty != std::floor(m.ty))
        return std::nullopt;
    return Rectangle{m.tx, m.ty, double(data->width()), double(data->height())};
}

// `from` without `cut`, as up to four rectangles.
void subtract(const Rectangle& from, const Rectangle& cut, std::vector<Rectangle>& out) {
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

// The parts of the target that no opaque child of the stage paints over: only they need the background.
std::vector<Rectangle> uncovered(const Stage& stage, const Rectangle& target) {
    std::vector<Rectangle> open{target};
    if (!stage.visible() || stage.alpha() < 1 || !stage.colorTransform().isIdentity() || stage.mask() ||
        stage.cacheAsBitmap())
        return open;
    std::vector<Rectangle> next;
    for (const auto& child : stage.children()) {
        const auto cover = opaqueCover(*child);
        if (!cover) continue;
        next.clear();
        for (const Rectangle& r : open) subtract(r, *cover, next);
        open.swap(next);
    }
    return open;
}

}  // namespace

void Renderer::setBackgroundColor(uint32_t argb) {
    if (argb == background_) return;
    background_ = argb;
    rendered_ = false;
}

bool Renderer::needsRender(const Stage& stage) const { return !rendered_ || stage.renderVersion() != lastVersion_; }

bool Renderer::render(const Stage& stage, cairo_surface_t* target) {
    if (!needsRender(stage) && target == lastTarget_) return false;
    cairo_t* cr = cairo_create(target);
    RenderPass pass(stage.quality());
    pass.prepare(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((background_ >> 16) & 0xFF) / 255.0, ((background_ >> 8) & 0xFF) / 255.0,
                          (background_ & 0xFF) / 255.0, (background_ >> 24) / 255.0);
    for (const Rectangle& r : uncovered(stage, DeviceSpace::clipExtents(cr)))
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (stage.visible()) pass.drawPlaced(stage, cr, stage.alpha(), stage.colorTransform());
    cairo_destroy(cr);
    cairo_surface_flush(target);
    rendered_ = true;
    lastVersion_ = stage.renderVersion();
    lastTarget_ = target;
    return true;
}

void Renderer::renderTo(const DisplayObject& object, cairo_t* cr, const Matrix& matrix,
                        const ColorTransform& colorTransform, const std::optional<Rectangle>& clip,
                        StageQuality quality) const {
    cairo_save(cr);
    RenderPass pass(quality);
    pass.prepare(cr);
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    DeviceSpace::transform(cr, matrix);
    pass.drawPlaced(object, cr, 1, colorTransform);
    cairo_restore(cr);
}

bool Renderer::writePng(cairo_surface_t* surface, const std::string& path) {
    return surface && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
