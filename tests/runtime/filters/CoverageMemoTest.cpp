#include "runtime/filters/CoverageMemo.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/BevelFilter.h"
#include "runtime/filters/DropShadowFilter.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/filters/PixelImage.h"

namespace rt {
namespace {

constexpr int kHeight = 30;

// An opaque block beside a translucent ramp, in `rgb`; `poked` adds a faint pixel in the last corner,
// where a comparison that stops short would miss it.
PixelImage picture(int width, uint32_t rgb, bool poked) {
    PixelImage img(width, kHeight);
    for (int y = 6; y < kHeight - 6; ++y)
        for (int x = 6; x < width - 6; ++x) {
            const int a = x < width / 2 ? 255 : std::max(0, 255 - (x - width / 2) * 20);
            img.at(x, y) = Argb::premultiply(rgb, uint32_t(a));
        }
    if (poked) img.at(width - 1, kHeight - 1) = Argb::premultiply(rgb, 90);
    return img;
}

enum class Change {
    None,
    Coverage,  // a setting the coverage depends on
    Look,      // only how the coverage is coloured and placed
};

struct Step {
    const char* what;
    int width;
    uint32_t rgb;
    bool poked;
    Change change;
};

const Step kSteps[] = {
    {"first source", 40, 0x3080C0, false, Change::None},
    {"same alpha, other colours", 40, 0xC08030, false, Change::None},
    {"same alpha, other look", 40, 0x30C080, false, Change::Look},
    {"one alpha value differs", 40, 0x30C080, true, Change::None},
    {"alpha back as it was", 40, 0x808080, false, Change::None},
    {"other coverage settings", 40, 0x808080, false, Change::Coverage},
    {"other size", 41, 0x808080, false, Change::None},
    {"same alpha again", 41, 0x3080C0, false, Change::None},
};

template <class F>
struct Changes {
    std::function<void(F&)> setup, coverage, look;
};

// One filter object applied to every step's source gives what a new filter with the same settings gives.
template <class F>
void checkKeptMatchesFresh(const Changes<F>& changes) {
    F kept;
    changes.setup(kept);
    std::vector<Change> made;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        if (s.change == Change::Coverage) changes.coverage(kept);
        if (s.change == Change::Look) changes.look(kept);
        if (s.change != Change::None) made.push_back(s.change);
        F fresh;
        changes.setup(fresh);
        for (Change c : made) (c == Change::Coverage ? changes.coverage : changes.look)(fresh);

        const PixelImage source = picture(s.width, s.rgb, s.poked);
        PixelImage byKept = source, byFresh = source;
        PixelBuffer keptBuf = byKept.view(), freshBuf = byFresh.view();
        kept.apply(keptBuf);
        fresh.apply(freshBuf);
        int differing = 0, filtered = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < s.width; ++x) {
                differing += byKept.at(x, y) != byFresh.at(x, y);
                filtered += byFresh.at(x, y) != source.at(x, y);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(filtered, 0) << "the filter shows";
    }
}

TEST(CoverageMemo, KeptCoverageGivesWhatANewFilterGives) {
    {
        SCOPED_TRACE("bevel");
        using B = BevelFilter;
        checkKeptMatchesFresh<B>({[](B& f) { f.type = B::Type::Full; },
                                  [](B& f) { f.distance = 3; },
                                  [](B& f) { f.highlightColor = 0x00FF00, f.strength = 2; }});
    }
    {
        SCOPED_TRACE("glow");
        checkKeptMatchesFresh<GlowFilter>({[](GlowFilter& f) { f.quality = 2; },
                                           [](GlowFilter& f) { f.blurX = 3; },
                                           [](GlowFilter& f) { f.color = 0x00FF00, f.knockout = true; }});
    }
    {
        SCOPED_TRACE("drop shadow");
        // Up and left, so the corner pixel's own shadow falls inside the buffer.
        using D = DropShadowFilter;
        checkKeptMatchesFresh<D>({[](D& f) { f.angle = 225; },
                                  [](D& f) { f.angle = 200; },
                                  [](D& f) { f.color = 0x00FF00, f.alpha = 0.5, f.hideObject = true; }});
    }
}

}  // namespace
}  // namespace rt
