#pragma once

#include <optional>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/FilterOffset.h"
#include "runtime/filters/PixelBuffer.h"

namespace rt {

// How a filter turns its source's alpha into effect coverage: moved by `offset` and blurred.
struct CoverageSettings {
    FilterOffset offset;
    double blurX = 0;
    double blurY = 0;
    int quality = 1;

    bool operator==(const CoverageSettings&) const = default;
};

// The coverage planes a filter derived from its last source's alpha, kept for a next source with the
// same alpha plane and settings: a picture fading in over opaque paper changes only the colours, and
// one comparing pass then stands in for the blur. Each filter object keeps its own; copies start empty.
template <class Planes>
class CoverageMemo {
public:
    CoverageMemo() = default;
    CoverageMemo(const CoverageMemo&) {}
    CoverageMemo& operator=(const CoverageMemo&) {
        clear();
        return *this;
    }

    // `derive(alpha, settings)` makes the planes when the kept ones do not fit.
    template <class Derive>
    const Planes& planesFor(const PixelBuffer& buf, const CoverageSettings& settings, Derive&& derive) {
        const bool alphaChanged = source_.takeAlpha(buf);
        if (alphaChanged || !planes_ || !(settings == settings_)) {
            planes_.reset();  // a derive that throws leaves nothing stale behind
            planes_.emplace(derive(static_cast<const AlphaMask&>(source_), settings));
            settings_ = settings;
        }
        return *planes_;
    }

private:
    void clear() {
        planes_.reset();
        source_ = AlphaMask(0, 0);
    }

    AlphaMask source_{0, 0};
    CoverageSettings settings_;
    std::optional<Planes> planes_;
};

}  // namespace rt
