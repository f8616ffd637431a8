#pragma once

#include <cstdint>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/CoverageMemo.h"
#include "runtime/filters/FilterOffset.h"
#include "runtime/filters/Outsets.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

// The work shared by glows and drop shadows: the source's alpha, moved by `offset`, blurred, scaled
// by strength and coloured, then placed behind the source (outer) or inside its shape (inner).
struct ShadowEffect {
    uint32_t color = 0;
    double alpha = 1;
    double blurX = 0;
    double blurY = 0;
    double strength = 1;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;
    FilterOffset offset;

    Outsets outsets() const;
    // `kept` holds the filter's coverage from its last source, reused when it fits.
    void apply(PixelBuffer& buf, CoverageMemo<AlphaMask>& kept) const;

private:
    static AlphaMask coverageOf(const AlphaMask& alpha, const CoverageSettings& s);
};

}  // namespace rt
