#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/paint/ColorTransform.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/display/Stage.h"
#include "runtime/render/DirtyRegion.h"
#include "runtime/render/RenderPass.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class DisplayObject;

// Draws the display list with Cairo. Transforms, alpha, visibility, colour transforms, masks, filters,
// cacheAsBitmap and stage quality count. A stage that has not changed since it was last drawn to the
// same target is not drawn again, except once after a frame that showed cached surfaces moved by a
// fraction of a pixel at the nearest whole pixel: that frame draws them exactly. A frame drawn onto
// the same target as the last one draws only where something changed and leaves the rest as it is.
class Renderer {
public:
    // The colour (0xAARRGGBB) that the stage is drawn on.
    uint32_t backgroundColor() const { return background_; }
    void setBackgroundColor(uint32_t argb);

    // Whether the stage changed since the last render(), or the last one was not exact.
    bool needsRender(const Stage& stage) const;
    // Draws the stage onto `target` when it changed (or the target is another one); returns whether it drew.
    bool render(const Stage& stage, cairo_surface_t* target);
    // Forgets the last render, so the next one draws, and draws everything.
    void invalidate() { rendered_ = false; }

    // Draws `object`'s subtree onto `cr`, with `matrix` (after cr's current transform) and `colorTransform`
    // in place of the object's own transform, alpha and colour transform; it is drawn even when invisible.
    // `clip` is in cr's current user space.
    void renderTo(const DisplayObject& object, cairo_t* cr, const Matrix& matrix = {},
                  const ColorTransform& colorTransform = {}, const std::optional<Rectangle>& clip = std::nullopt,
                  StageQuality quality = StageQuality::High) const;

    static bool writePng(cairo_surface_t* surface, const std::string& path);

    // Cached (filtered) surfaces drawn since this renderer was made, by render().
    uint64_t cacheRebuilds() const { return stats_.cacheRebuilds; }
    // The device rectangles that the last render() drew (one for the whole target when it drew all).
    const std::vector<Rectangle>& lastDrawn() const { return drawn_; }

private:
    void draw(const Stage& stage, cairo_t* cr, const Rectangle& whole, bool clipped, bool atRest);

    uint32_t background_ = 0xFFFFFFFF;
    bool rendered_ = false;
    bool refinePending_ = false;
    RenderStats stats_;
    uint64_t lastVersion_ = 0;
    const cairo_surface_t* lastTarget_ = nullptr;
    DirtyRegion dirty_;
    std::vector<Rectangle> drawn_;
};

}  // namespace rt
