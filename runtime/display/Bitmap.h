#pragma once

#include <cstdint>
#include <memory>

#include "runtime/display/DisplayObject.h"
#include "runtime/display/ContentPainter.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class BitmapData;

// Whether a bitmap is drawn at whole device pixels. Auto snaps when it is neither scaled nor rotated.
enum class PixelSnapping { Never, Auto, Always };

// A leaf that shows a (shared) BitmapData; its bounds are the bitmap's rectangle, and so is its hit area.
class Bitmap : public DisplayObject, public ContentPainter {
public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr, PixelSnapping snapping = PixelSnapping::Auto,
                    bool smoothing = false);
    ~Bitmap() override;

    const std::shared_ptr<BitmapData>& bitmapData() const { return data_; }
    void setBitmapData(std::shared_ptr<BitmapData> data);
    // Bilinear sampling when scaled or rotated (at medium stage quality and above).
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool v);
    PixelSnapping pixelSnapping() const { return snapping_; }
    void setPixelSnapping(PixelSnapping s);

    Rectangle contentBounds() const override;
    bool hitTestContent(const Point& local) const override { return contentBounds().contains(local); }
    void renderContent(cairo_t* cr) const override { paintContent(cr, styleOf(cr)); }
    void paintContent(cairo_t* cr, const PaintStyle& style) const override;

    // Where a drawing under `toDevice` puts the pixels: rounding noise of an unscaled, unrotated
    // placement dropped, and whole pixels taken where the snapping asks for them.
    Matrix placement(const Matrix& toDevice) const;
    // True when a drawing at `placement` is a plain copy of the pixels, nothing interpolated.
    static bool copies(const Matrix& placement);
    // The device rectangle that such a copy fills; the bitmap has data.
    Rectangle placedRect(const Matrix& placement) const;

private:
    // With the fills the renderer left out for this picture, in one pass; false when Cairo must
    // draw them (nothing drawn).
    bool paintWithFills(cairo_t* cr, const PaintStyle& style) const;
    void paintPlain(cairo_t* cr, const PaintStyle& style) const;
    // Scaled or rotated: sampled into device pixels first.
    void paintResampled(cairo_t* cr, cairo_surface_t* surface, const Matrix& toDevice, const PaintStyle& style) const;
    void listen();
    void unlisten();

    std::shared_ptr<BitmapData> data_;
    uint64_t listenerId_ = 0;
    PixelSnapping snapping_;
    bool smoothing_;
};

}  // namespace rt
