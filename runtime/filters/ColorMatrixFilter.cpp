/*
 * Runs each pixel through the matrix in floats: unpremultiply, multiply, clamp, then premultiply
 * by the new alpha.
 */
#include "runtime/filters/ColorMatrixFilter.h"

#include <algorithm>

#include "runtime/filters/Argb.h"

namespace rt {

void ColorMatrixFilter::apply(PixelBuffer& buf) const {
    std::array<float, 20> m;
    std::copy(matrix.begin(), matrix.end(), m.begin());
    for (int y = 0; y < buf.height; ++y) {
        uint32_t* row = buf.row(y);
        for (int x = 0; x < buf.width; ++x) {
            const uint32_t p = row[x], a = Argb::alpha(p);
            // Unpremultiplied without rounding, so the identity gives back the same premultiplied pixel.
            const float unpremultiply = a ? 255.0f / float(a) : 0.0f;
            // A transparent pixel enters as all zeros, yet the offset column can still make it
            // visible.
            const float in[4] = {float(Argb::red(p)) * unpremultiply, float(Argb::green(p)) * unpremultiply,
                                 float(Argb::blue(p)) * unpremultiply, float(a)};
            float out[4];
            for (int r = 0; r < 4; ++r) {
                const float* w = &m[std::size_t(r) * 5];
                out[r] = std::clamp(w[0] * in[0] + w[1] * in[1] + w[2] * in[2] + w[3] * in[3] + w[4], 0.0f, 255.0f);
            }
            const uint32_t outA = uint32_t(out[3] + 0.5f);
            // Scaling by the rounded alpha keeps each channel at or below it, as premultiplied
            // pixels require. Under the identity, red 64 at alpha 128 becomes 127.5 and comes back
            // as 64.
            const float premultiply = float(outA) / 255.0f;
            auto channel = [&](float c) { return uint32_t(c * premultiply + 0.5f); };
            row[x] = Argb::pack(outA, channel(out[0]), channel(out[1]), channel(out[2]));
        }
    }
}

std::shared_ptr<BitmapFilter> ColorMatrixFilter::clone() const { return std::make_shared<ColorMatrixFilter>(*this); }

}  // namespace rt
