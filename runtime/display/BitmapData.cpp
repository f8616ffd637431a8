/*
 * Keeps premultiplied pixels in a Cairo image surface and converts colours on the way in and out.
 * Code that touches the memory directly flushes Cairo first, and writers end in markChanged, which
 * tells Cairo about the new pixels and then notifies the listeners. lock and unlock hold such
 * notices back and merge them into one. dispose drops the surface, and a null surface_ is what
 * later calls test before doing nothing.
 */
#include "runtime/display/BitmapData.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "runtime/paint/PixelStore.h"
#include "runtime/values/Errors.h"
#include "runtime/paint/Pixels.h"

namespace rt {

namespace {

struct PixelBox {
    int x0, y0, x1, y1;  // half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The edges are rounded, not the size: x = 0.4 with width 1.2 ends at 1.6 and gives pixels 0 to 2,
// two wide. Rectangles that share an edge therefore neither overlap nor leave a gap.
PixelBox wholePixels(const Rectangle& r) {
    return {int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.right())), int(std::lround(r.bottom()))};
}

// A box wholly outside comes back with its ends crossed, such as x0 = 12 and x1 = 10, which is why
// empty() tests with <=.
PixelBox clipped(PixelBox b, int w, int h) {
    return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, w), std::min(b.y1, h)};
}

}  // namespace

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : BitmapData(width, height, transparent, Unfilled{}) {
    fillRect(rect(), fillColor);
}

BitmapData::BitmapData(int width, int height, bool transparent, Unfilled) : transparent_(transparent) {
    if (!validSize(width, height))
        throw ArgumentError("BitmapData: invalid size " + std::to_string(width) + " x " + std::to_string(height));
    surface_ = PixelStore::createSurface(transparent, width, height);
    if (!surface_)
        throw ArgumentError("BitmapData: cannot allocate " + std::to_string(width) + " x " + std::to_string(height));
    width_ = width;
    height_ = height;
}

BitmapData::~BitmapData() {
    if (surface_) cairo_surface_destroy(surface_);
}

// Null stands for both a disposed bitmap and a position outside it, so callers need one test. The
// stride is in bytes, so the row is found on the byte pointer before the cast.
uint32_t* BitmapData::pixelAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface_);
    return reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * cairo_image_surface_get_stride(surface_)) + x;
}

uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

uint32_t BitmapData::getPixel32(int x, int y) const {
    const uint32_t* p = pixelAt(x, y);
    if (!p) return 0;
    // Drawing that Cairo still holds back must reach memory before the pixel is read. The top byte
    // of an RGB24 pixel carries no meaning, so opaque bitmaps get their alpha set here.
    cairo_surface_flush(surface_);
    return transparent_ ? Pixels::unpremultiply(*p) : 0xFF000000 | (*p & 0xFFFFFF);
}

void BitmapData::setPixel(int x, int y, uint32_t rgb) {
    setPixel32(x, y, (getPixel32(x, y) & 0xFF000000) | (rgb & 0xFFFFFF));
}

// Each call notifies the listeners unless the bitmap is locked, so loops over many pixels belong
// between lock() and unlock().
void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    uint32_t* p = pixelAt(x, y);
    if (!p) return;
    cairo_surface_flush(surface_);
    *p = transparent_ ? Pixels::premultiply(argb) : 0xFF000000 | argb;
    markChanged();
}

// The colour replaces what was there, alpha included; nothing is blended. It is converted once,
// before the loop.
void BitmapData::fillRect(const Rectangle& r, uint32_t argb) {
    if (!surface_) return;
    const PixelBox b = clipped(wholePixels(r), width_, height_);
    if (b.empty()) return;
    const uint32_t value = transparent_ ? Pixels::premultiply(argb) : 0xFF000000 | argb;
    cairo_surface_flush(surface_);
    for (int y = b.y0; y < b.y1; ++y) std::fill_n(pixelAt(b.x0, y), b.x1 - b.x0, value);
    markChanged();
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                            const BitmapData* alphaBitmap, const Point& alphaPoint, bool mergeAlpha) {
    if (!surface_ || !source.surface_) return;
    // One clone serves as source, as alpha or as both. The inner call then no longer meets this
    // bitmap as an input, so the recursion goes one level deep.
    if (&source == this || alphaBitmap == this) {
        // Reading and writing one surface at once is undefined in Cairo.
        auto copy = clone();
        const BitmapData* alpha = alphaBitmap == this ? copy.get() : alphaBitmap;
        copyPixels(&source == this ? *copy : source, sourceRect, destPoint, alpha, alphaPoint, mergeAlpha);
        return;
    }
    const PixelBox src = wholePixels(sourceRect);
    const int dx = int(std::lround(destPoint.x)), dy = int(std::lround(destPoint.y));
    // Source pixels outside the source bitmap are not copied.
    const PixelBox within = clipped(src, source.width_, source.height_);
    // What was cut off the source shifts the target too. With source x from -2 to 3 and dx = 10,
    // pixels 0 to 3 remain and land on 12 to 15, not from 10 on.
    const PixelBox dest = clipped({within.x0 - src.x0 + dx, within.y0 - src.y0 + dy, within.x1 - src.x0 + dx,
                                   within.y1 - src.y0 + dy},
                                  width_, height_);
    if (dest.empty()) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_rectangle(cr, dest.x0, dest.y0, dest.x1 - dest.x0, dest.y1 - dest.y0);
    cairo_clip(cr);
    // Clearing first and then blending over nothing amounts to replacement, and it also holds when
    // an alpha mask thins the source.
    if (!mergeAlpha) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // The offset puts source pixel src.x0 on dx. The mask below is shifted likewise, so that
    // alphaPoint falls on the same target pixel.
    cairo_set_source_surface(cr, source.surface_, dx - src.x0, dy - src.y0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alphaBitmap && alphaBitmap->surface_) {
        cairo_mask_surface(cr, alphaBitmap->surface_, dx - std::lround(alphaPoint.x), dy - std::lround(alphaPoint.y));
    } else {
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    markChanged();
}

// Both surfaces have the same size and format, so one byte count fits both. Listeners and lock
// depth are not carried over.
std::shared_ptr<BitmapData> BitmapData::clone() const {
    if (!surface_) return nullptr;
    auto copy = std::make_shared<BitmapData>(width_, height_, transparent_, Unfilled{});
    cairo_surface_flush(surface_);
    const size_t bytes = size_t(cairo_image_surface_get_stride(surface_)) * size_t(height_);
    std::memcpy(cairo_image_surface_get_data(copy->surface_), cairo_image_surface_get_data(surface_), bytes);
    cairo_surface_mark_dirty(copy->surface_);
    return copy;
}

void BitmapData::dispose() {
    if (!surface_) return;
    cairo_surface_destroy(surface_);
    // The surface must be null before the notice goes out, since listeners ask disposed() to tell
    // this from an ordinary change.
    surface_ = nullptr;
    width_ = height_ = 0;
    markChanged();
}

void BitmapData::lock() { ++lockDepth_; }

void BitmapData::unlock() {
    // An unlock without a lock is ignored. After two locks the first unlock lowers the depth to 1
    // and stays silent; the second notifies, if anything changed.
    if (lockDepth_ == 0 || --lockDepth_ > 0 || !changedWhileLocked_) return;
    changedWhileLocked_ = false;
    markChanged();
}

bool BitmapData::encodePng(const std::string& path) const {
    return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void BitmapData::markChanged() {
    // Cairo is told even while locked, because drawing from the surface may happen before the
    // unlock.
    if (surface_) cairo_surface_mark_dirty(surface_);
    if (lockDepth_ > 0) {
        changedWhileLocked_ = true;
        return;
    }
    // A listener may remove itself (or others) while hearing of the change.
    auto snapshot = listeners_;
    for (auto& [id, listener] : snapshot) listener();
}

// Ids start at 1 and are not reused, so 0 can stand for no listener.
uint64_t BitmapData::addChangeListener(std::function<void()> listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void BitmapData::removeChangeListener(uint64_t id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace rt
