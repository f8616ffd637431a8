#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/paint/ColorTransform.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class DisplayObject;

// A block of pixels backed by a Cairo image surface. Pixels are premultiplied inside; the API speaks
// unpremultiplied 0xAARRGGBB. An opaque bitmap (transparent = false) keeps no alpha and reads back as
// alpha 0xFF. After dispose() the bitmap is 0 x 0 and every call does nothing.
class BitmapData {
public:
    static constexpr int kMaxSide = 8191;
    static constexpr int64_t kMaxPixels = 16777215;

    // Whether a bitmap of this size can be made: sides in [1, kMaxSide], at most kMaxPixels in all.
    static bool validSize(int width, int height) {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
               int64_t(width) * int64_t(height) <= kMaxPixels;
    }

    // ArgumentError for a size that is not validSize().
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    // For a maker that writes every pixel before anyone reads one (a decoder, a filter's result):
    // the pixels start undefined.
    struct Unfilled {};
    BitmapData(int width, int height, bool transparent, Unfilled);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rectangle rect() const { return {0, 0, double(width_), double(height_)}; }
    bool disposed() const { return surface_ == nullptr; }

    // Outside the bitmap: 0 for reads, nothing for writes.
    uint32_t getPixel(int x, int y) const;    // 0xRRGGBB
    uint32_t getPixel32(int x, int y) const;  // 0xAARRGGBB
    // Keeps the pixel's alpha.
    void setPixel(int x, int y, uint32_t rgb);
    void setPixel32(int x, int y, uint32_t argb);

    // Sets every pixel of `r` (rounded to whole pixels, clipped to the bitmap) to `argb`.
    void fillRect(const Rectangle& r, uint32_t argb);
    // Copies `sourceRect` of `source` to `destPoint`. `alphaBitmap` (read from `alphaPoint` on) multiplies the
    // copied alpha. Without mergeAlpha the copied pixels replace the destination's; with it they blend over.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                    const BitmapData* alphaBitmap = nullptr, const Point& alphaPoint = {}, bool mergeAlpha = false);
    // Both draw overloads are defined with the renderer (runtime/render/BitmapDataDraw.cpp).
    // Blends `source`'s subtree over this bitmap as the renderer draws it, with `matrix` in place of the
    // object's own transform (its own alpha, colour transform and visibility do not count either).
    // `clipRect` is in this bitmap's pixels.
    void draw(const DisplayObject& source, const Matrix& matrix = {}, const ColorTransform& colorTransform = {},
              const std::optional<Rectangle>& clipRect = std::nullopt, bool smoothing = false);
    // As above for a bitmap; `smoothing` samples it bilinearly when the matrix scales or rotates it.
    void draw(const BitmapData& source, const Matrix& matrix = {}, const ColorTransform& colorTransform = {},
              const std::optional<Rectangle>& clipRect = std::nullopt, bool smoothing = false);

    // nullptr once disposed.
    std::shared_ptr<BitmapData> clone() const;
    void dispose();
    // While locked, observers hear of changes once, at unlock.
    void lock();
    void unlock();

    bool encodePng(const std::string& path) const;

    // The backing surface (ARGB32 or, opaque, RGB24); nullptr once disposed.
    cairo_surface_t* surface() const { return surface_; }
    // Call after writing to surface() directly.
    void markChanged();

    // Observers (the bitmaps and fills showing this data) hear of every change and of dispose().
    uint64_t addChangeListener(std::function<void()> listener);
    void removeChangeListener(uint64_t id);

private:
    uint32_t* pixelAt(int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    bool transparent_ = true;
    cairo_surface_t* surface_ = nullptr;
    int lockDepth_ = 0;
    bool changedWhileLocked_ = false;
    uint64_t nextListenerId_ = 1;
    std::vector<std::pair<uint64_t, std::function<void()>>> listeners_;
};

}  // namespace rt
