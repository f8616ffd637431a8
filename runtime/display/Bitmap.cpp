#include "runtime/display/Bitmap.h"

#include <optional>

#include <cairo.h>
#include <cmath>

#include "runtime/display/BitmapData.h"
#include "runtime/paint/AffineSampler.h"
#include "runtime/paint/ClipPolygon.h"
#include "runtime/paint/DeviceRaster.h"
#include "runtime/paint/Pixels.h"

namespace rt {

namespace {

constexpr double kNearby = 1 << 28;

bool isWhole(double v) { return v == std::floor(v); }

bool nearly(double a, double b) { return std::abs(a - b) < 1e-6; }

bool unscaledUnrotated(const cairo_matrix_t& m) {
    return nearly(m.xx, 1) && nearly(m.yy, 1) && nearly(m.xy, 0) && nearly(m.yx, 0);
}

}  // namespace

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {
    listen();
}

Bitmap::~Bitmap() { unlisten(); }

void Bitmap::listen() {
    if (data_) listenerId_ = data_->addChangeListener([this] {
        if (data_->disposed()) renderCache().reset();
        contentChanged();
    });
}

void Bitmap::unlisten() {
    if (data_) data_->removeChangeListener(listenerId_);
}

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> data) {
    if (data == data_) return;
    unlisten();
    data_ = std::move(data);
    renderCache().reset();  // a surface drawn from the old pixels would hold them on (a page's sharpen)
    listen();
    contentChanged();
}

void Bitmap::setSmoothing(bool v) {
    if (v == smoothing_) return;
    smoothing_ = v;
    contentChanged();
}

void Bitmap::setPixelSnapping(PixelSnapping s) {
    if (s == snapping_) return;
    snapping_ = s;
    contentChanged();
}

Rectangle Bitmap::contentBounds() const { return data_ ? data_->rect() : Rectangle{}; }

void Bitmap::paintContent(cairo_t* cr, const PaintStyle& style) const {
    cairo_surface_t* surface = data_ ? data_->surface() : nullptr;
    if (!surface) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (snapping_ == PixelSnapping::Auto && unscaledUnrotated(m)) {
        // Rounding noise from turning back and forth must not cost a resample.
        m.xx = m.yy = 1;
        m.xy = m.yx = 0;
    }
    if (snapping_ == PixelSnapping::Always || (snapping_ == PixelSnapping::Auto && unscaledUnrotated(m))) {
        m.x0 = std::round(m.x0);
        m.y0 = std::round(m.y0);
    }
    // Whole-pixel placement without scaling is a plain copy; nothing to interpolate.
    const bool blit = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && isWhole(m.x0) && isWhole(m.y0);
    if (!blit) {
        paintResampled(cr, surface, Matrix(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0), style);
        return;
    }
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    const bool nearby = std::abs(m.x0) < kNearby && std::abs(m.y0) < kNearby;  // whole pixels that fit an int
    // Under opaque polygons drawn later, an unclipped copy goes through the span filler as well, which
    // leaves out what they cover.
    std::optional<ClipPolygon> whole;
    if (!style.clip && style.hidden && nearby) {
        const double r = m.x0 + data_->width(), b = m.y0 + data_->height();
        whole = ClipPolygon::convex({{m.x0, m.y0}, {r, m.y0}, {r, b}, {m.x0, b}});
    }
    const ClipPolygon* through = style.clip ? style.clip : whole ? &*whole : nullptr;
    if (through && nearby &&
        through->paint(cr, ClipPolygon::Source::image(Pixels::of(surface), int(m.x0), int(m.y0), opaque), style.alpha,
                       style.hidden))
        return;
    cairo_save(cr);
    if (style.clip) style.clip->clip(cr);
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    if (style.alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, style.alpha);
    }
    cairo_restore(cr);
}

void Bitmap::paintResampled(cairo_t* cr, cairo_surface_t* surface, const Matrix& toDevice,
                            const PaintStyle& style) const {
    if (!toDevice.isInvertible()) return;
    const Rectangle r = toDevice.transformRect(data_->rect());
    const auto box = DeviceRaster::visibleBox(cr, {r.x - 1, r.y - 1, r.width + 2, r.height + 2});
    const bool bilinear = smoothing_ && style.smoothing;
    auto sample = [&](int x, int y, PixelBuffer& out) { AffineSampler::sample(surface, toDevice, x, y, out, bilinear); };
    if (style.clip && style.clip->paint(cr, ClipPolygon::Source::computed(box, [&](int x, int y, int width, uint32_t* out) {
            PixelBuffer row{out, width, 1, width * 4};
            sample(x, y, row);
        }), style.alpha, style.hidden))
        return;
    DeviceRaster::draw(
        cr, box, [&](PixelBuffer& out) { sample(box.x, box.y, out); },
        [&](cairo_t* c) {
            if (style.clip) style.clip->clip(c);
            if (style.alpha >= 1)
                cairo_paint(c);
            else
                cairo_paint_with_alpha(c, style.alpha);
        });
}

}  // namespace rt
