// The bevel, glow and drop shadow work only where the source's alpha varies; these tests hold their
// pixels, bit for bit, to the same arithmetic done for every pixel of the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/filters/Argb.h"
#include "runtime/filters/BevelFilter.h"
#include "runtime/filters/DropShadowFilter.h"
#include "runtime/filters/EffectComposite.h"
#include "runtime/filters/FilterOffset.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/filters/PixelImage.h"

namespace rt {
namespace {

// An alpha plane as plain numbers; pixels outside read as 0.
struct Plane {
    int width, height;
    // Rows one after another. Plain ints let later steps subtract and sum values without wrapping.
    std::vector<int> v;

    Plane(int w, int h) : width(w), height(h), v(std::size_t(w) * std::size_t(h), 0) {}
    int at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height ? v[index(x, y)] : 0; }
    // Unchecked, unlike at(): x and y must be inside the plane.
    int& operator()(int x, int y) { return v[index(x, y)]; }
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width) + std::size_t(x); }
};

Plane alphaOf(const PixelImage& img) {
    Plane p(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) p(x, y) = int(Argb::alpha(img.at(x, y)));
    return p;
}

// One box pass along x or y: the box of `width` pixels summed whole over -r..r plus the two taps at
// +-(r + 1) weighted by what is left of the width, in single-precision floats, rounded to nearest.
Plane boxPass(const Plane& in, double width, bool alongX) {
    // Wider boxes are cut to 255. Callers pass widths above 1, so half is positive below.
    width = std::min(width, 255.0);
    const double half = (width - 1) / 2;
    const int r = int(half);
    // The weights add up to 1: for width 4, half is 1.5 and r is 1, so three taps weigh 0.25 each
    // and the two end taps 0.125 each.
    const float inner = float(1 / width), outer = float((half - r) / width);
    // Results go to a separate plane, as later taps must still read values from before this pass.
    Plane out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            auto tap = [&](int d) { return alongX ? in.at(x + d, y) : in.at(x, y + d); };
            int sum = 0;
            for (int d = -r; d <= r; ++d) sum += tap(d);
            const int ends = tap(-r - 1) + tap(r + 1);
            // The results are compared bit for bit, so the float type and the order of these
            // operations matter. Adding 0.5 before truncation rounds to nearest, and a full box of
            // 255 stays 255.
            out(x, y) = uint8_t(int(float(sum) * inner + float(ends) * outer + 0.5f));
        }
    return out;
}

// All passes along x, then all along y; a width of 1 or less leaves its axis alone.
Plane blurred(Plane p, double blurX, double blurY, int quality) {
    // Quality is the number of passes for each axis; 0 or less leaves the plane as it was.
    const int passes = std::clamp(quality, 0, 15);
    auto reaches = [](double w) { return std::min(w, 255.0) > 1; };
    // Every pass rounds to whole values, so mixing or swapping the axes could change low bits.
    if (reaches(blurX))
        for (int i = 0; i < passes; ++i) p = boxPass(p, blurX, true);
    if (reaches(blurY))
        for (int i = 0; i < passes; ++i) p = boxPass(p, blurY, false);
    return p;
}

// Output (x, y) is the source at (x - dx, y - dy), bilinear in 1/256ths.
Plane shifted(const Plane& in, double dx, double dy) {
    // Splits the move into a whole step and a fraction towards the next pixel. For dx = 2.5, -dx
    // floors to -3 and wx is 128, so the output takes half of x - 3 and half of x - 2.
    const double sx = std::floor(-dx), sy = std::floor(-dy);
    // A fraction just below 1 can round to a weight of 256; the first tap then weighs 0 and the
    // second takes everything, so no carry into sx is needed.
    const auto wx = uint32_t(std::lround((-dx - sx) * 256)), wy = uint32_t(std::lround((-dy - sy) * 256));
    Plane out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int x0 = x + int(sx), y0 = y + int(sy);
            const uint32_t top = uint32_t(in.at(x0, y0)) * (256 - wx) + uint32_t(in.at(x0 + 1, y0)) * wx;
            const uint32_t bottom = uint32_t(in.at(x0, y0 + 1)) * (256 - wx) + uint32_t(in.at(x0 + 1, y0 + 1)) * wx;
            // The two weightings scale by 256 * 256, which the shift removes after adding half for
            // rounding. The largest sum, 255 * 65536 + 32768, fits in 32 bits.
            out(x, y) = int((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16);
        }
    return out;
}

using Placement = EffectComposite::Placement;
using Source = EffectComposite::Source;

// The effect pixel e composited with the source pixel s, channel by channel.
uint32_t composite(uint32_t s, uint32_t e, Placement placement, Source source) {
    const bool keep = source == Source::Keep;
    const uint32_t sa = Argb::alpha(s), ea = Argb::alpha(e);
    // Factors out of 255 for the effect and the source. These starting values place the effect
    // over the source, which shows through by 255 - ea when it is kept.
    uint32_t fe = 255, fs = keep ? 255 - ea : 0;
    // Limiting the effect to the source's alpha keeps the result inside the source's shape; with
    // Keep, the result's alpha is the source's own.
    if (placement == Placement::Atop) fe = sa;
    if (placement == Placement::Under) {
        // A source above the effect covers it by its alpha, and a knocked-out source still cuts
        // its shape from it. Hide lets the effect show in full even where the source was.
        fe = source == Source::Hide ? 255 : 255 - sa;
        fs = keep ? 255 : 0;
    }
    uint32_t out = 0;
    // Alpha goes through the same formula as the colours. Premultiplied channels do not exceed
    // their alpha, so each weighted sum stays within 255 * 255 and cannot spill into the next
    // channel.
    for (int shift = 0; shift < 32; shift += 8)
        out |= Argb::div255(((e >> shift) & 0xFF) * fe + ((s >> shift) & 0xFF) * fs) << shift;
    return out;
}

PixelImage bevelReference(const PixelImage& src, const BevelFilter& f) {
    const FilterOffset o = FilterOffset::polar(f.distance, f.angle);
    // The bevel blurs once and then shifts the result two ways, whereas shadowReference shifts
    // before it blurs. Both steps round, so the order is part of the expected bits.
    const Plane b = blurred(alphaOf(src), f.blurX, f.blurY, f.quality);
    // ahead reads the blurred alpha at +offset and behind reads it at -offset.
    const Plane ahead = shifted(b, -o.dx, -o.dy), behind = shifted(b, o.dx, o.dy);
    using T = BevelFilter::Type;
    const Placement placement =
        f.type == T::Inner ? Placement::Atop : f.type == T::Outer ? Placement::Under : Placement::Over;
    PixelImage out = src;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            // Positive where alpha rises along the angle. At angle 0, distance 4, with an
            // unblurred edge starting at column 10, pixel 8 reads 255 at 12 and 0 at 4, so the
            // left edge takes the highlight and the right edge the shadow.
            const int d = ahead.at(x, y) - behind.at(x, y);
            const bool lit = d > 0;
            const uint32_t e = Argb::premultiply(
                lit ? f.highlightColor : f.shadowColor,
                EffectComposite::effectAlpha(std::abs(d), f.strength, lit ? f.highlightAlpha : f.shadowAlpha));
            out.at(x, y) = composite(src.at(x, y), e, placement, f.knockout ? Source::Knockout : Source::Keep);
        }
    return out;
}

// A glow or drop shadow: the alpha moved, blurred, coloured, put behind the source or inside it.
struct ShadowSettings {
    uint32_t color;
    double alpha, blurX, blurY, strength;
    int quality;
    // hideObject reaches the real filter for drop shadows alone, so glow rows must leave it false
    // to agree with the reference.
    bool inner, knockout, hideObject;
    // When false, distance and angle are ignored.
    bool dropShadow;  // else a glow
    double distance, angle;
};

PixelImage shadowReference(const PixelImage& src, const ShadowSettings& s) {
    Plane mask = alphaOf(src);
    const FilterOffset o = s.dropShadow ? FilterOffset::polar(s.distance, s.angle) : FilterOffset{};
    // Skipping a zero offset changes nothing, since shifting by 0 returns the same values.
    if (o.dx != 0 || o.dy != 0) mask = shifted(mask, o.dx, o.dy);
    mask = blurred(mask, s.blurX, s.blurY, s.quality);
    // Knockout wins when both flags are set.
    const Source source = s.knockout ? Source::Knockout : s.hideObject ? Source::Hide : Source::Keep;
    PixelImage out = src;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int m = mask.at(x, y);
            // An inner effect uses the inverse of the mask: it is strongest where the moved,
            // blurred shape is thinnest, and Atop confines it to the source.
            const uint32_t e =
                Argb::premultiply(s.color, EffectComposite::effectAlpha(s.inner ? 255 - m : m, s.strength, s.alpha));
            out.at(x, y) = composite(src.at(x, y), e, s.inner ? Placement::Atop : Placement::Under, source);
        }
    return out;
}

// Sources: `coverage(x, y)` in 0..255 over a picture whose colours vary pixel by pixel.
PixelImage sourceOf(int width, int height, const std::function<uint32_t(int, int)>& coverage) {
    PixelImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Colour changes from pixel to pixel even where alpha is flat, so a pixel taken from
            // the wrong place shows up in the comparison.
            const uint32_t rgb = uint32_t((x * 29 + y * 7) % 256) << 16 | uint32_t((x * y) % 256) << 8 | 0x60;
            img.at(x, y) = Argb::premultiply(rgb, std::clamp(coverage(x, y), 0u, 255u));
        }
    return img;
}

// Coverage of a convex polygon, 4 x 4 samples a pixel.
uint32_t polygonCoverage(const std::vector<std::array<double, 2>>& corners, int x, int y) {
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Samples sit at the centres of the 4 x 4 cells: 0.125, 0.375, 0.625 and 0.875 into
            // the pixel.
            const double px = x + (i + 0.5) / 4, py = y + (j + 0.5) / 4;
            bool in = true;
            for (std::size_t k = 0; k < corners.size(); ++k) {
                const auto& a = corners[k];
                // The last corner joins back to the first. A sample counts as inside when it is on
                // the same side of every edge, which requires corners listed clockwise on screen;
                // the opposite order would give no coverage.
                const auto& b = corners[(k + 1) % corners.size()];
                in = in && (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]) >= 0;
            }
            inside += in;
        }
    // Sixteen hits give 255, and eight give 127.
    return uint32_t(inside * 255 / 16);
}

struct NamedSource {
    std::string name;
    PixelImage image;
};

// Shapes chosen for how their alpha varies: flat areas, soft and slanted edges, holes, and sizes
// down to a single pixel or none.
std::vector<NamedSource> sources() {
    std::vector<NamedSource> s;
    s.push_back({"opaque rectangle", sourceOf(61, 47, [](int x, int y) {
                     return x >= 9 && x < 50 && y >= 7 && y < 40 ? 255u : 0u;
                 })});
    // Alpha climbs 90, 200, 255 from the border inwards, and the content touches the buffer's
    // edges, so effects there depend on outside pixels reading as 0.
    s.push_back({"page with antialiased edges", sourceOf(70, 53, [](int x, int y) {
                     const auto edge = [](int i, int n) { return i == 0 || i == n - 1 ? 90u : i == 1 ? 200u : 255u; };
                     return std::min(edge(x, 70), edge(y, 53));
                 })});
    s.push_back({"rotated quad", sourceOf(67, 67, [](int x, int y) {
                     return polygonCoverage({{33.2, 3.5}, {63.1, 33.9}, {32.8, 63.3}, {3.4, 33.1}}, x, y);
                 })});
    s.push_back({"sheared quad, as a turning hard page", sourceOf(58, 64, [](int x, int y) {
                     return polygonCoverage({{4.3, 9.6}, {40.7, 2.2}, {40.7, 61.4}, {4.3, 54.8}}, x, y);
                 })});
    s.push_back({"page with transparent holes", sourceOf(77, 50, [](int x, int y) {
                     const bool box = x >= 20 && x < 31 && y >= 12 && y < 19;
                     const bool disc = (x - 55) * (x - 55) + (y - 30) * (y - 30) < 64;
                     return box || disc ? 0u : 255u;
                 })});
    // Alpha steps between 128 and 255 without reaching 0, so an edge here is a change of alpha,
    // not a border with transparency.
    s.push_back({"translucent panel on opaque paper", sourceOf(66, 41, [](int x, int y) {
                     return x >= 16 && x < 52 && y >= 10 && y < 33 ? 128u : 255u;
                 })});
    // The alpha changes nowhere but at the buffer's border.
    s.push_back({"all opaque", sourceOf(40, 33, [](int, int) { return 255u; })});
    s.push_back({"one opaque pixel", sourceOf(1, 1, [](int, int) { return 255u; })});
    s.push_back({"one faint pixel", sourceOf(1, 1, [](int, int) { return 40u; })});
    // With width 0 there is no pixel to compare; this row exercises apply on an empty buffer that
    // still has a height.
    s.push_back({"rows without pixels", sourceOf(0, 3, [](int, int) { return 255u; })});
    // Alpha changes almost everywhere, leaving hardly any flat run to skip.
    s.push_back({"noise", sourceOf(35, 29, [](int x, int y) { return uint32_t((x * 73 + y * 151 + x * y) % 256); })});
    return s;
}

// Walks a's size, so b must be at least as large.
int differingPixels(const PixelImage& a, const PixelImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(BevelFilter, MatchesThePerPixelArithmeticOnEverySource) {
    using T = BevelFilter::Type;
    struct Setting {
        const char* what;
        T type;
        bool knockout;
        double distance, angle, blurX, blurY;
        int quality;
    };
    // The rows include quality 0 with no offset, where both shifted planes agree and no bevel
    // appears; a blurX of 1, which leaves that axis alone; and blur 30 twice, whose 2 * 15 = 30
    // pixel reach spans much of the smaller sources.
    const Setting settings[] = {
        {"hard page", T::Inner, false, 2, 135, 4, 4, 1},
        {"outer, wide blur across", T::Outer, false, 4, 45, 6, 2, 2},
        {"full, knocked out, tall blur", T::Full, true, 3.5, 200, 2.5, 9, 3},
        {"inner, knocked out, unblurred", T::Inner, true, 0, 0, 4, 4, 0},
        {"full, no blur across", T::Full, false, 7, 300, 1, 5, 1},
        {"outer, knocked out, far reach", T::Outer, true, 1, 90, 30, 30, 2},
        {"inner, long throw", T::Inner, false, 12.5, 10, 3, 3, 1},
    };
    for (const NamedSource& src : sources())
        for (const Setting& s : settings) {
            SCOPED_TRACE(src.name + ", " + s.what);
            BevelFilter f;
            f.type = s.type, f.knockout = s.knockout, f.distance = s.distance, f.angle = s.angle;
            f.blurX = s.blurX, f.blurY = s.blurY, f.quality = s.quality;
            // Settings left at their defaults need no mention, because bevelReference reads them
            // from this same filter.
            f.highlightAlpha = 0.8, f.shadowAlpha = 0.6, f.strength = 1.7, f.shadowColor = 0x102030;
            // apply writes in place, so it works on a copy and the reference still sees the
            // unfiltered source.
            PixelImage out = src.image;
            PixelBuffer buf = out.view();
            f.apply(buf);
            EXPECT_EQ(differingPixels(out, bevelReference(src.image, f)), 0);
        }
}

TEST(GlowFilterAndDropShadow, MatchThePerPixelArithmeticOnEverySource) {
    // The first three rows are glows, the rest drop shadows. The last has no offset and blur 40
    // three times, reaching 3 * 20 = 60 pixels, farther than several sources are wide.
    const ShadowSettings settings[] = {
        {0xFF3300, 1, 4, 4, 1, 1, false, false, false, false, 0, 0},
        {0x00FF00, 0.7, 6, 3, 2, 3, true, false, false, false, 0, 0},
        {0x0000FF, 1, 9, 9, 1.5, 2, false, true, false, false, 0, 0},
        {0x202020, 0.5, 4, 4, 1, 1, false, false, false, true, 4, 45},
        {0x202020, 0.9, 3, 7, 1, 2, true, false, false, true, 2.5, 200},
        {0x802000, 1, 2, 2, 2, 1, false, false, true, true, 6, 300},
        {0x802000, 1, 5, 1, 1, 1, false, true, false, true, 1, 90},
        {0x802000, 1, 40, 40, 1, 3, true, false, false, true, 0, 0},
    };
    for (const NamedSource& src : sources())
        for (std::size_t i = 0; i < std::size(settings); ++i) {
            const ShadowSettings& s = settings[i];
            SCOPED_TRACE(src.name + ", setting " + std::to_string(i));
            PixelImage out = src.image;
            PixelBuffer buf = out.view();
            if (!s.dropShadow) {
                GlowFilter f;
                f.color = s.color, f.alpha = s.alpha, f.blurX = s.blurX, f.blurY = s.blurY;
                f.strength = s.strength, f.quality = s.quality, f.inner = s.inner, f.knockout = s.knockout;
                f.apply(buf);
            } else {
                DropShadowFilter f;
                f.color = s.color, f.alpha = s.alpha, f.blurX = s.blurX, f.blurY = s.blurY;
                f.strength = s.strength, f.quality = s.quality, f.inner = s.inner, f.knockout = s.knockout;
                f.hideObject = s.hideObject;
                f.distance = s.distance;
                f.angle = s.angle;
                f.apply(buf);
            }
            // Counting differences gives one failure for each source and setting instead of one
            // for each pixel.
            EXPECT_EQ(differingPixels(out, shadowReference(src.image, s)), 0);
        }
}

}  // namespace
}  // namespace rt
