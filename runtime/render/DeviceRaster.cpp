#include "runtime/render/DeviceRaster.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

namespace rt {

DeviceRaster::Box DeviceRaster::visibleBox(cairo_t* cr, const Rectangle& deviceBounds) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &saved);
    const Rectangle r = deviceBounds.intersection({x0, y0, x1 - x0, y1 - y0});
    if (r.isEmpty()) return {};
    const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
    return {l, t, int(std::ceil(r.right())) - l, int(std::ceil(r.bottom())) - t};
}

void DeviceRaster::draw(cairo_t* cr, const Box& box, const std::function<void(PixelBuffer&)>& fill,
                        const std::function<void(cairo_t*)>& compose) {
    if (box.empty()) return;
    // Image targets composite at once, so one buffer per thread serves every call. Other targets may
    // keep the source for later and get an image of their own.
    thread_local std::vector<uint32_t> scratch;
    const bool immediate = cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    cairo_surface_t* image;
    if (immediate) {
        scratch.resize(std::max(scratch.size(), size_t(box.area())));
        image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scratch.data()),
                                                    CAIRO_FORMAT_ARGB32, box.width, box.height, box.width * 4);
    } else {
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
    }
    cairo_surface_flush(image);
    PixelBuffer buf{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)), box.width, box.height,
                    cairo_image_surface_get_stride(image)};
    fill(buf);
    cairo_surface_mark_dirty(image);

    cairo_save(cr);
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, image, box.x, box.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_matrix(cr, &user);
    compose(cr);
    cairo_restore(cr);  // drops the source, so nothing refers to the scratch memory any more
    cairo_surface_destroy(image);
}

}  // namespace rt
