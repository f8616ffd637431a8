#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/ContentPainter.h"

namespace rt {

// A leaf that shows vector drawing; not a pointer target (hits go to its container).
class Shape : public DisplayObject, public ContentPainter {
public:
    Shape();

    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }

    Rectangle contentBounds() const override { return graphics_.bounds(); }
    bool hitTestContent(const Point& local) const override { return graphics_.hitTest(local); }
    void renderContent(cairo_t* cr) const override { graphics_.render(cr, styleOf(cr)); }
    void paintContent(cairo_t* cr, const PaintStyle& style) const override { graphics_.render(cr, style); }
    const Graphics* vectorContent() const override { return &graphics_; }

private:
    Graphics graphics_;
};

}  // namespace rt
