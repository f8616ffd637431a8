#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/ContentPainter.h"

namespace rt {

// A container with vector drawing of its own, under its children.
class Sprite : public DisplayObjectContainer, public ContentPainter {
public:
    Sprite();

    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }

    // Flags for the input layer: a button-mode sprite shows the hand cursor when useHandCursor is set.
    bool buttonMode() const { return buttonMode_; }
    void setButtonMode(bool v) { buttonMode_ = v; }
    bool useHandCursor() const { return useHandCursor_; }
    void setUseHandCursor(bool v) { useHandCursor_ = v; }

    Rectangle contentBounds() const override { return graphics_.bounds(); }
    bool hitTestContent(const Point& local) const override { return graphics_.hitTest(local); }
    void renderContent(cairo_t* cr) const override { graphics_.render(cr, styleOf(cr)); }
    void paintContent(cairo_t* cr, const PaintStyle& style) const override { graphics_.render(cr, style); }
    const Graphics* vectorContent() const override { return &graphics_; }

private:
    Graphics graphics_;
    bool buttonMode_ = false;
    bool useHandCursor_ = true;
};

}  // namespace rt
