/*
 * Draws a shared block of pixels through Cairo, choosing the cheapest way that the device matrix
 * allows. paintContent first tries to paint the picture and its surrounding fills in one pass, and
 * otherwise draws the fills itself around paintPlain. That method copies pixels when the snapped
 * placement is a whole-pixel one, and hands the rest to paintResampled. A change listener on the
 * data marks this object as changed, so listen and unlisten must stay paired around each swap of
 * data_.
 */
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

// Offsets are cast to int before a copy. Below 2^28 (268435456) the cast is defined, and adding a
// bitmap side of at most 8191 cannot overflow.
constexpr double kNearby = 1 << 28;

bool isWhole(double v) { return v == std::floor(v); }

bool nearly(double a, double b) { return std::abs(a - b) < 1e-6; }

bool unscaledUnrotated(const Matrix& m) { return nearly(m.a, 1) && nearly(m.d, 1) && nearly(m.b, 0) && nearly(m.c, 0); }

// Cairo names the entries by target and source axis: yx is what x adds to y, which is b here, and
// xy is c. Swapping the two would turn rotations the other way.
Matrix deviceMatrix(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

std::optional<ClipPolygon> boxPolygon(const Rectangle& r) {
    return ClipPolygon::convex(
        {{r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}});
}

// A NaN offset fails both comparisons, so it counts as not nearby and is never cast to int.
bool nearby(const Matrix& m) { return std::abs(m.tx) < kNearby && std::abs(m.ty) < kNearby; }

// A fill the renderer left out around a picture, for when the picture cannot paint it in its pass.
void fillBox(cairo_t* cr, const Rectangle& box, uint32_t premultiplied, const ClipPolygon* clip) {
    // The box is in device pixels, so the context's matrix is put aside while it is filled. Cairo
    // expects a colour that is not premultiplied, hence the conversion back before the channels
    // are split.
    cairo_save(cr);
    if (clip) clip->clip(cr);
    cairo_identity_matrix(cr);
    const uint32_t c = Pixels::unpremultiply(premultiplied);
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {
    listen();
}

Bitmap::~Bitmap() { unlisten(); }

void Bitmap::listen() {
    // The listener captures `this`, so it has to be removed before this object dies or moves on to
    // other data. When the data has been disposed of, the cached picture is dropped as well, since
    // its pixels no longer have a source.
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
    // The listener must come off the old data while data_ still points to it; listenerId_ means
    // nothing to the new data.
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

// With Auto, a = 1.0000003 and tx = 10.4 become exactly 1 and 10. With Always and a scale of 2,
// the scale stays and just the offset is rounded. With Never, the matrix is returned untouched,
// noise included.
Matrix Bitmap::placement(const Matrix& toDevice) const {
    Matrix m = toDevice;
    const bool autoSnap = snapping_ == PixelSnapping::Auto && unscaledUnrotated(m);
    if (autoSnap) {
        // Rounding noise from turning back and forth must not cost a resample.
        m.a = m.d = 1;
        m.b = m.c = 0;
    }
    if (autoSnap || snapping_ == PixelSnapping::Always) {
        m.tx = std::round(m.tx);
        m.ty = std::round(m.ty);
    }
    return m;
}

Rectangle Bitmap::placedRect(const Matrix& placement) const {
    return {placement.tx, placement.ty, double(data_->width()), double(data_->height())};
}

// The comparisons are exact on purpose: placement() has already removed the noise where snapping
// allows it, so a matrix that is merely close to the identity still gets resampled.
bool Bitmap::copies(const Matrix& m) {
    return m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0 && isWhole(m.tx) && isWhole(m.ty);
}

void Bitmap::paintContent(cairo_t* cr, const PaintStyle& style) const {
    const FillsAround* fills = style.fills;
    // The separate fills below may run only when the single pass drew nothing, or translucent
    // pixels would be blended twice. Their order matters: under, picture, over.
    if (fills && paintWithFills(cr, style)) return;
    if (fills && fills->under) fillBox(cr, fills->box, *fills->under, style.clip);
    paintPlain(cr, style);
    if (fills && fills->over) fillBox(cr, fills->box, *fills->over, style.clip);
}

void Bitmap::paintPlain(cairo_t* cr, const PaintStyle& style) const {
    cairo_surface_t* surface = data_ ? data_->surface() : nullptr;
    if (!surface) return;
    const Matrix m = placement(deviceMatrix(cr));
    // Whole-pixel placement without scaling is a plain copy; nothing to interpolate.
    if (!copies(m)) {
        paintResampled(cr, surface, m, style);
        return;
    }
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    // Under opaque polygons drawn later, an unclipped copy goes through the span filler as well, which
    // leaves out what they cover.
    std::optional<ClipPolygon> whole;
    // `whole` has to outlive `through`, which may point into it.
    if (!style.clip && style.hidden && nearby(m)) whole = boxPolygon(placedRect(m));
    const ClipPolygon* through = style.clip ? style.clip : whole ? &*whole : nullptr;
    // When the span filler declines, control falls through to the ordinary Cairo drawing below.
    if (through && nearby(m) &&
        through->paint(cr, ClipPolygon::Source::image(Pixels::of(surface), int(m.tx), int(m.ty), opaque), style.alpha,
                       style.hidden))
        return;
    cairo_save(cr);
    if (style.clip) style.clip->clip(cr);
    cairo_matrix_t placed{m.a, m.b, m.c, m.d, m.tx, m.ty};
    // This replaces the context's matrix rather than adding to it, because m is already the full
    // device placement. Drawing under the original matrix would lose the snapping.
    cairo_set_matrix(cr, &placed);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    // cairo_fill has no alpha argument, so a translucent copy turns the rectangle into a clip and
    // paints through it.
    if (style.alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, style.alpha);
    }
    cairo_restore(cr);
}

bool Bitmap::paintWithFills(cairo_t* cr, const PaintStyle& style) const {
    cairo_surface_t* surface = data_ ? data_->surface() : nullptr;
    // The source below is declared opaque on the strength of this check. A transparent surface
    // goes back to the caller, which draws the fills separately. The caller also guarantees that
    // style.fills is set.
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) return false;
    const Matrix m = placement(deviceMatrix(cr));
    const FillsAround& fills = *style.fills;
    // The renderer left the fills out over exactly the box this copy fills.
    if (!copies(m) || !nearby(m) || placedRect(m) != fills.box) return false;
    std::optional<ClipPolygon> whole;
    if (!style.clip) whole = boxPolygon(fills.box);
    const ClipPolygon* through = style.clip ? style.clip : whole ? &*whole : nullptr;
    auto source = ClipPolygon::Source::image(Pixels::of(surface), int(m.tx), int(m.ty), true);
    source.under = fills.under;
    source.over = fills.over;
    return through && through->paint(cr, source, style.alpha, style.hidden);
}

void Bitmap::paintResampled(cairo_t* cr, cairo_surface_t* surface, const Matrix& toDevice,
                            const PaintStyle& style) const {
    // A collapsed matrix covers no area and could not be inverted to find the source pixels.
    if (!toDevice.isInvertible()) return;
    const Rectangle r = toDevice.transformRect(data_->rect());
    // The box gets one device pixel of margin on each side: a picture from x = 10 to 30 is sampled
    // from 9 to 31, before the box is limited to what is visible.
    const auto box = DeviceRaster::visibleBox(cr, {r.x - 1, r.y - 1, r.width + 2, r.height + 2});
    const bool bilinear = smoothing_ && style.smoothing;
    auto sample = [&](int x, int y, PixelBuffer& out) { AffineSampler::sample(surface, toDevice, x, y, out, bilinear); };
    // The clip asks for pixels in runs, so each run is wrapped as a buffer one row high that
    // writes straight into `out`; the stride is in bytes, four per pixel.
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
