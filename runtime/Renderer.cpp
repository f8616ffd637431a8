/*
 * Paints display objects through cairo: render() repaints the whole stage when something changed,
 * and renderTo() draws one object into a context the caller owns. render() skips its work while
 * the stage's version, the background and the target are those of the last run; renderTo() leaves
 * that record alone.
 */
#include "runtime/Renderer.h"

#include <cairo.h>

#include "runtime/DisplayObject.h"
#include "runtime/render/RenderPass.h"

namespace rt {

void Renderer::setBackgroundColor(uint32_t argb) {
    // Setting the same colour again must not force a repaint.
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
    // SOURCE replaces the old pixels, alpha included; with OVER a translucent background would let
    // the last frame show through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The colour is split as ARGB: 0x80FF0000 gives red 1.0 and alpha 128/255, about 0.5.
    cairo_set_source_rgba(cr, ((background_ >> 16) & 0xFF) / 255.0, ((background_ >> 8) & 0xFF) / 255.0,
                          (background_ & 0xFF) / 255.0, (background_ >> 24) / 255.0);
    cairo_paint(cr);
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
    // The clip is set before the matrix, so it is measured in the context's own coordinates, not
    // the object's.
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    cairo_matrix_t m{matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty};
    cairo_transform(cr, &m);
    pass.drawPlaced(object, cr, 1, colorTransform);
    cairo_restore(cr);
}

bool Renderer::writePng(cairo_surface_t* surface, const std::string& path) {
    return surface && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
