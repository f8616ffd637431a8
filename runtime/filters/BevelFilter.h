#pragma once

#include <cstdint>
#include <vector>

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
    // Where the blurred outline moved towards the shadow side and the one moved towards the light may
    // differ (elsewhere the source's alpha is constant over the blur and the shifts, so no edge is lit),
    // and by how much there: the first minus the second at each of those pixels, row by row and span
    // by span. Kept only there, so a page's planes hold its rim, not its inside.
    struct Edges {
        VaryingSpans varying;
        std::vector<int16_t> lift;
        std::vector<int64_t> rowStarts;  // the index in `lift` of each row's first pixel
    };
    static Edges edgesOf(const AlphaMask& alpha, const CoverageSettings& s);
    class LiftReader;

    mutable CoverageMemo<Edges> kept_;
};

}  // namespace rt
