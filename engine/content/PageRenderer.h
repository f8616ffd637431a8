#pragma once

#include "runtime/events/Event.h"
#include "runtime/display/Sprite.h"

namespace engine {

// The renderer object of one page (its `pageInter`), made by ContentRenderer::generate and shown on
// the page's interaction layer in page pixels.
class PageRenderer : public rt::Sprite {
public:
    // Right after placement.
    virtual void start() = 0;
    // The page is among those shown after a page change.
    virtual void show() = 0;
    // The page's normal file is queued for loading again.
    virtual void prepare() = 0;
    // Re-render for the page's display scale; back to normal rendering.
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    // The page left the most recently shown pages: release the rendered content.
    virtual void flush() = 0;
    // 10 ms after each stage resize.
    virtual void updateSize(rt::Event& event) = 0;
};

}  // namespace engine
