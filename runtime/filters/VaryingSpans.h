#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/filters/AlphaMask.h"

namespace rt {

// Where an alpha plane varies: per row, the spans of pixels whose neighbourhood of a given reach holds
// more than one value. Outside them every pixel sits in a constant patch, so a blur or a shift of that
// reach leaves it as it is and two such planes agree there: the filters spend their work on the spans
// (an opaque page's rim, not its inside). Spans are widened to whole blocks of kBlock columns, so they
// may cover constant pixels too, never the other way round.
class VaryingSpans {
public:
    struct Span {
        int begin;
        int end;
    };
    static constexpr int kBlock = 8;

    // The pixels (x, y) of `plane` with two different values in [x - reachX, x + reachX] x
    // [y - reachY, y + reachY], pixels outside the plane reading as 0.
    static VaryingSpans of(const AlphaMask& plane, int reachX, int reachY);

    int height() const { return int(starts_.size()) - 1; }
    // Sorted, disjoint, non-empty, within [0, width).
    std::span<const Span> row(int y) const {
        return {spans_.data() + starts_[std::size_t(y)], spans_.data() + starts_[std::size_t(y) + 1]};
    }
    // The union of rows [y0, y1), spans closer than `gap` joined.
    std::vector<Span> across(int y0, int y1, int gap) const;
    // How many pixels the spans cover.
    int64_t area() const { return area_; }

private:
    std::vector<Span> spans_;
    std::vector<uint32_t> starts_{0};
    int64_t area_ = 0;
};

}  // namespace rt
