#include "runtime/filters/ConvolutionFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/filters/Argb.h"
#include "runtime/filters/PixelImage.h"

namespace rt {

namespace {

struct Tap {
    int dx, dy;
    float weight;
};

std::array<float, 4> channels(uint32_t p) {
    return {float(Argb::alpha(p)), float(Argb::red(p)), float(Argb::green(p)), float(Argb::blue(p))};
}

}  // namespace

void ConvolutionFilter::apply(PixelBuffer& buf) const {
    if (matrixX <= 0 || matrixY <= 0 || buf.width <= 0 || buf.height <= 0) return;
    std::vector<Tap> taps;
    for (int j = 0; j < matrixY; ++j)
        for (int i = 0; i < matrixX; ++i) {
            const std::size_t n = std::size_t(j) * std::size_t(matrixX) + std::size_t(i);
            if (n < matrix.size() && matrix[n] != 0)
                taps.push_back({i - matrixX / 2, j - matrixY / 2, float(matrix[n])});
        }
    const float scale = float(1 / (divisor == 0 ? 1 : divisor)), offset = float(bias);
    const uint32_t border = Argb::premultiply(color, uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));

    PixelImage src(buf.width, buf.height);
    for (int y = 0; y < buf.height; ++y) std::copy_n(buf.row(y), buf.width, &src.at(0, y));
    auto sample = [&](int x, int y) {
        if (clamp) return src.at(std::clamp(x, 0, buf.width - 1), std::clamp(y, 0, buf.height - 1));
        return x >= 0 && y >= 0 && x < buf.width && y < buf.height ? src.at(x, y) : border;
    };
    auto toByte = [&](float sum) { return uint32_t(std::clamp(sum * scale + offset, 0.0f, 255.0f) + 0.5f); };

    for (int y = 0; y < buf.height; ++y) {
        uint32_t* out = buf.row(y);
        for (int x = 0; x < buf.width; ++x) {
            std::array<float, 4> sum{};
            for (const Tap& t : taps) {
                const std::array<float, 4> c = channels(sample(x + t.dx, y + t.dy));
                for (int k = 0; k < 4; ++k) sum[k] += t.weight * c[k];
            }
            // Colour stays within alpha so the pixel remains valid premultiplied.
            const uint32_t a = preserveAlpha ? Argb::alpha(src.at(x, y)) : toByte(sum[0]);
            const uint32_t r = std::min(a, toByte(sum[1])), g = std::min(a, toByte(sum[2]));
            out[x] = Argb::pack(a, r, g, std::min(a, toByte(sum[3])));
        }
    }
}

std::shared_ptr<BitmapFilter> ConvolutionFilter::clone() const { return std::make_shared<ConvolutionFilter>(*this); }

}  // namespace rt
