#include "engine/page/SharpenedSnapshot.h"

#include <cairo.h>

#include "runtime/display/BitmapData.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/filters/PixelBuffer.h"

namespace engine {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool SharpenedSnapshot::applies(const rt::BitmapData& picture, const rt::ConvolutionFilter& filter, int w, int h) {
    const rt::Outsets out = filter.outsets();
    return !picture.disposed() && !picture.transparent() && picture.width() == w && picture.height() == h &&
           filter.keepsOpaquePixels() && out.left == 0 && out.top == 0 && out.right == 0 && out.bottom == 0;
}

std::shared_ptr<rt::BitmapData> SharpenedSnapshot::make(const rt::BitmapData& picture,
                                                        const rt::ConvolutionFilter& filter) {
    const int w = picture.width(), h = picture.height();
    auto snapshot = std::make_shared<rt::BitmapData>(w, h, false, rt::BitmapData::Unfilled{});
    cairo_surface_t* source = picture.surface();
    cairo_surface_t* target = snapshot->surface();
    if (!source || !target) return nullptr;
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const rt::PixelBuffer from{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source)), w, h,
                               cairo_image_surface_get_stride(source)};
    rt::PixelBuffer into{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)), w, h,
                         cairo_image_surface_get_stride(target)};
    // An RGB24 picture's top byte means nothing; the filter sums it as alpha.
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = from.row(y);
        uint32_t* to = into.row(y);
        for (int x = 0; x < w; ++x) to[x] = row[x] | kOpaque;
    }
    // The renderer filters a picture in a surface with a transparent margin: beyond the picture's
    // edges the filter reads transparent pixels, and the snapshot's own pixels are filtered in place.
    rt::ConvolutionFilter edged = filter;
    edged.clamp = false;
    edged.alpha = 0;
    edged.apply(into);
    cairo_surface_mark_dirty(target);
    return snapshot;
}

}  // namespace engine
