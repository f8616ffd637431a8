#include "runtime/paint/DeviceRaster.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

#include "runtime/paint/DeviceSpace.h"

namespace rt {

DeviceRaster::Box DeviceRaster::visibleBox(cairo_t* cr, const Rectangle& deviceBounds) {
    const Rectangle r = deviceBounds.intersection(DeviceSpace::clipExtents(cr));
    if (r.isEmpty()) return {};
    const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
    return {l, t, int(std::ceil(r.right())) - l, int(std::ceil(r.bottom())) - t};
}

void DeviceRaster::draw(cairo_t* cr, const Box& box, const std::function<void(PixelBuffer&)>& fill,
                        const std::function<void(cairo_t*)>& compose) {
    if (box.empty()) return;
    // One buffer per thread serves every call: targets that keep the source for later (recording
    // surfaces) take a snapshot of it, which Cairo copies out when the image is destroyed below.
    thread_local std::vector<uint32_t> scratch;
    scratch.resize(std::max(scratch.size(), size_t(box.area())));
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scratch.data()),
                                                                 CAIRO_FORMAT_ARGB32, box.width, box.height,
                                                                 box.width * 4);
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
