#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelBuffer.h"
#include "runtime/filters/VaryingSpans.h"

namespace rt {

// Combines a generated effect layer (glow, shadow, bevel) with the source pixels in place.
class EffectComposite {
public:
    enum class Placement {
        Under,  // effect behind the source (outer glow, drop shadow)
        Atop,   // effect inside the source's shape, on top of it (inner glow, inner bevel)
        Over,   // effect in front of the source, everywhere (full bevel)
    };
    enum class Source {
        Keep,
        Knockout,  // the source's own pixels are removed and cut out of the effect
        Hide,      // the source is not drawn; the effect stays whole
    };

    // The effect's alpha for a coverage of 0..255: scaled by strength, clamped to opaque, faded by alpha.
    static uint32_t effectAlpha(double coverage, double strength, double alpha) {
        return uint32_t(std::lround(std::min(255.0, coverage * std::clamp(strength, 0.0, 255.0)) *
                                    std::clamp(alpha, 0.0, 1.0)));
    }

    // `effectAt(x, y)` gives the premultiplied effect pixel at (x, y).
    template <class EffectAt>
    static void apply(PixelBuffer& buf, Placement placement, Source source, EffectAt&& effectAt) {
        for (int y = 0; y < buf.height; ++y) run(buf.row(y), y, 0, buf.width, placement, source, effectAt);
    }

    // The same for an effect that is transparent outside `effectSpans`: there the source stays, or is
    // cleared when it is knocked out or hidden, and nothing else is read.
    template <class EffectAt>
    static void apply(PixelBuffer& buf, const VaryingSpans& effectSpans, Placement placement, Source source,
                      EffectAt&& effectAt) {
        const bool keep = source == Source::Keep;
        for (int y = 0; y < buf.height; ++y) {
            uint32_t* row = buf.row(y);
            int x = 0;
            for (const VaryingSpans::Span& s : effectSpans.row(y)) {
                if (!keep) std::fill(row + x, row + s.begin, 0u);
                run(row, y, s.begin, s.end, placement, source, effectAt);
                x = s.end;
            }
            if (!keep) std::fill(row + x, row + buf.width, 0u);
        }
    }

private:
    template <class EffectAt>
    static void run(uint32_t* row, int y, int x0, int x1, Placement placement, Source source, EffectAt& effectAt) {
        const bool keep = source == Source::Keep;
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = row[x], e = effectAt(x, y);
            const uint32_t sa = Argb::alpha(s), ea = Argb::alpha(e);
            uint32_t fe = 255, fs = keep ? 255 - ea : 0;
            if (placement == Placement::Atop) {
                fe = sa;
            } else if (placement == Placement::Under) {
                fe = source == Source::Hide ? 255 : 255 - sa;
                fs = keep ? 255 : 0;
            }
            // Most pixels lie outside the effect or under opaque source and stay as they are.
            if (fs == 255 && (e == 0 || fe == 0)) continue;
            row[x] = blend(e, fe, s, fs);
        }
    }

    // e * fe / 255 + s * fs / 255 per channel, two channels per multiply. Each 16-bit lane holds at
    // most 255 * 255 + 255, so lanes never carry into each other.
    static uint32_t blend(uint32_t e, uint32_t fe, uint32_t s, uint32_t fs) {
        constexpr uint32_t kLanes = 0x00FF00FF;
        auto div255 = [](uint32_t v) {
            v += 0x00800080;
            return ((v + ((v >> 8) & kLanes)) >> 8) & kLanes;
        };
        const uint32_t redBlue = div255((e & kLanes) * fe + (s & kLanes) * fs);
        const uint32_t alphaGreen = div255(((e >> 8) & kLanes) * fe + ((s >> 8) & kLanes) * fs);
        return redBlue | (alphaGreen << 8);
    }
};

}  // namespace rt
