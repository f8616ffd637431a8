#include "runtime/render/Renderer.h"

#include <cairo.h>
#include <cmath>
#include <optional>
#include <vector>

#include "runtime/display/DisplayObject.h"
#include "runtime/paint/DeviceSpace.h"
#include "runtime/render/OpaqueCover.h"
#include "runtime/render/RenderPass.h"

namespace rt {

namespace {

// The parts of the target that no opaque content of the stage paints over: only they need the background.
std::vector<Rectangle> uncovered(const Stage& stage, const Rectangle& target) {
    std::vector<Rectangle> open{target};
    std::vector<Rectangle> covers;
    OpaqueCover::collect(stage, stage.matrix(), covers);
    std::vector<Rectangle> next;
    for (const Rectangle& cover : covers) {
        next.clear();
        for (const Rectangle& r : open) OpaqueCover::subtract(r, cover, next);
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

bool Renderer::needsRender(const Stage& stage) const {
    return !rendered_ || stage.renderVersion() != lastVersion_ || refinePending_;
}

bool Renderer::render(const Stage& stage, cairo_surface_t* target) {
    if (!needsRender(stage) && target == lastTarget_) return false;
    // A stage that did not change since a frame that showed moved surfaces at whole pixels comes to
    // rest: this frame draws them where they are.
    const bool atRest = refinePending_ && rendered_ && stage.renderVersion() == lastVersion_ && target == lastTarget_;
    stats_.snapped = false;
    cairo_t* cr = cairo_create(target);
    const Rectangle whole = DeviceSpace::clipExtents(cr);
    // Only a target that holds the last frame as it was drawn can keep what did not change; the
    // frame at rest moves surfaces that the record does not see moving.
    std::optional<std::vector<Rectangle>> changed;
    if (rendered_ && target == lastTarget_ && !atRest)
        changed = dirty_.update(stage, whole);
    else
        dirty_.reset(stage, whole);
    drawn_ = changed ? *changed : std::vector<Rectangle>{whole};
    if (!drawn_.empty()) draw(stage, cr, whole, changed.has_value(), atRest);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    rendered_ = true;
    refinePending_ = stats_.snapped;
    lastVersion_ = stage.renderVersion();
    lastTarget_ = target;
    return true;
}

void Renderer::draw(const Stage& stage, cairo_t* cr, const Rectangle& whole, bool clipped, bool atRest) {
    RenderPass pass(stage.quality(), false, &stats_, !atRest);
    pass.prepare(cr);
    // Caches are built for the whole target, whatever part of it this frame draws.
    pass.setView(whole);
    if (clipped) {
        for (const Rectangle& r : drawn_) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((background_ >> 16) & 0xFF) / 255.0, ((background_ >> 8) & 0xFF) / 255.0,
                          (background_ & 0xFF) / 255.0, (background_ >> 24) / 255.0);
    for (const Rectangle& r : uncovered(stage, DeviceSpace::clipExtents(cr)))
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (stage.visible()) pass.drawPlaced(stage, cr, stage.alpha(), stage.colorTransform());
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
    pass.setView(DeviceSpace::clipExtents(cr));
    DeviceSpace::transform(cr, matrix);
    pass.drawPlaced(object, cr, 1, colorTransform);
    cairo_restore(cr);
}

bool Renderer::writePng(cairo_surface_t* surface, const std::string& path) {
    return surface && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
