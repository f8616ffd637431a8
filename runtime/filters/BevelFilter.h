#pragma once

#include <cstdint>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/BitmapFilter.h"
#include "runtime/filters/CoverageMemo.h"
#include "runtime/filters/VaryingSpans.h"

namespace rt {

// Lights the content's blurred outline as a raised edge: highlight on the side facing the light,
// shadow on the side `angle` degrees away from it (0 = right, 90 = down).
class BevelFilter : public BitmapFilter {
public:
    enum class Type {
        Inner,  // the edge inside the content
        Outer,  // the edge around it
        Full,   // both
    };

    double distance = 4;
    double angle = 45;
    uint32_t highlightColor = 0xFFFFFF;  // 0xRRGGBB
    double highlightAlpha = 1;
    uint32_t shadowColor = 0;  // 0xRRGGBB
    double shadowAlpha = 1;
    double blurX = 4;
    double blurY = 4;
    double strength = 1;
    int quality = 1;
    Type type = Type::Inner;
    bool knockout = false;

    Outsets outsets() const override;
    void apply(PixelBuffer& buf) const override;
    std::shared_ptr<BitmapFilter> clone() const override;

private:
    // The blurred outline moved towards the shadow side and towards the light, and where the two may
    // differ: elsewhere the source's alpha is constant over the blur and the shifts, so no edge is lit.
    struct Edges {
        AlphaMask ahead;
        AlphaMask behind;
        VaryingSpans varying;
    };
    static Edges edgesOf(const AlphaMask& alpha, const CoverageSettings& s);

    mutable CoverageMemo<Edges> kept_;
};

}  // namespace rt
