#pragma once

#include <memory>

#include "runtime/filters/Outsets.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

// A pixel effect on a display object's rendered content. The renderer draws the content into a
// premultiplied buffer with outsets() room around it, applies the filters in order and composites.
class BitmapFilter {
public:
    virtual ~BitmapFilter() = default;

    virtual Outsets outsets() const = 0;
    // Rewrites `buf` in place; content pixels may lie anywhere inside it. A filter may keep what it
    // worked out for its next call, so one object is applied by one thread at a time.
    virtual void apply(PixelBuffer& buf) const = 0;
    virtual std::shared_ptr<BitmapFilter> clone() const = 0;
    // True when every fully opaque pixel stays fully opaque and nothing spreads outward, so what
    // lies under the filtered content stays hidden.
    virtual bool keepsOpaquePixels() const { return false; }
};

}  // namespace rt
