// BitmapData::draw renders a display tree, so it lives with the renderer: the display list stays below
// the renderer and never includes it.
#include <cairo.h>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/render/Renderer.h"

namespace rt {

void BitmapData::draw(const DisplayObject& source, const Matrix& matrix, const ColorTransform& colorTransform,
                      const std::optional<Rectangle>& clipRect, bool /*smoothing: bitmaps keep their own flag*/) {
    if (!surface_) return;
    auto stage = source.stage();
    cairo_t* cr = cairo_create(surface_);
    Renderer().renderTo(source, cr, matrix, colorTransform, clipRect, stage ? stage->quality() : StageQuality::High);
    cairo_destroy(cr);
    markChanged();
}

void BitmapData::draw(const BitmapData& source, const Matrix& matrix, const ColorTransform& colorTransform,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
    if (!surface_ || !source.surface_) return;
    if (&source == this) {
        draw(*clone(), matrix, colorTransform, clipRect, smoothing);
        return;
    }
    // Shown through a bitmap that does not own it, so it draws exactly as a bitmap on the display list.
    std::shared_ptr<BitmapData> view(std::shared_ptr<void>(), const_cast<BitmapData*>(&source));
    auto bitmap = std::make_shared<Bitmap>(view, PixelSnapping::Never, smoothing);
    draw(*bitmap, matrix, colorTransform, clipRect, smoothing);
}

}  // namespace rt
