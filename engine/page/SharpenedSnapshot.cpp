#include "engine/page/SharpenedSnapshot.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "runtime/display/BitmapData.h"
#include "runtime/paint/PixelStore.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/filters/PixelBuffer.h"

namespace engine {

namespace {

// The renderer filters a picture in a surface with a transparent margin around it.
constexpr int kMargin = 2;
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool SharpenedSnapshot::applies(const rt::BitmapData& picture, const rt::BitmapFilter& filter, int w, int h) {
    const rt::Outsets out = filter.outsets();
    return !picture.disposed() && !picture.transparent() && picture.width() == w && picture.height() == h &&
           filter.keepsOpaquePixels() && out.left == 0 && out.top == 0 && out.right == 0 && out.bottom == 0;
}

std::shared_ptr<rt::BitmapData> SharpenedSnapshot::make(const rt::BitmapData& picture, const rt::BitmapFilter& filter) {
    const int w = picture.width(), h = picture.height();
    const int paddedW = w + 2 * kMargin, paddedH = h + 2 * kMargin;
    const auto work = rt::PixelStore::lease(size_t(paddedW) * size_t(paddedH) * 4);
    if (!work) return nullptr;
    auto* padded = reinterpret_cast<uint32_t*>(work.get());
    auto rowOf = [&](int y) { return padded + size_t(y) * size_t(paddedW); };
    // Only the margin needs clearing: the picture fills the rest.
    std::fill_n(padded, size_t(paddedW) * kMargin, 0u);
    std::fill_n(rowOf(h + kMargin), size_t(paddedW) * kMargin, 0u);
    cairo_surface_t* source = picture.surface();
    cairo_surface_flush(source);
    const auto* from = cairo_image_surface_get_data(source);
    const int fromStride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(from + ptrdiff_t(y) * fromStride);
        uint32_t* to = rowOf(y + kMargin);
        std::fill_n(to, kMargin, 0u);
        std::fill_n(to + kMargin + w, kMargin, 0u);
        for (int x = 0; x < w; ++x) to[kMargin + x] = row[x] | kOpaque;
    }
    rt::PixelBuffer buf{padded, paddedW, paddedH, paddedW * 4};
    filter.apply(buf);

    auto snapshot = std::make_shared<rt::BitmapData>(w, h, false, rt::BitmapData::Unfilled{});
    cairo_surface_t* target = snapshot->surface();
    cairo_surface_flush(target);
    auto* into = cairo_image_surface_get_data(target);
    const int intoStride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < h; ++y)
        std::memcpy(into + ptrdiff_t(y) * intoStride, rowOf(y + kMargin) + kMargin, size_t(w) * 4);
    cairo_surface_mark_dirty(target);
    return snapshot;
}

}  // namespace engine
