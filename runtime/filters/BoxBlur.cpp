#include "runtime/filters/BoxBlur.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/filters/VaryingSpans.h"

namespace rt {

namespace {

constexpr double kMaxBox = 255;
constexpr int kMaxQuality = 15;
// Rows blurred together where a plane varies only in places.
constexpr int kBandRows = 64;

// A symmetric box of `width` pixels: full taps at -radius..radius and, when the width is not an odd
// whole number, two partial taps at +-(radius + 1) that make up the rest.
struct Kernel {
    int radius = 0;
    float inner = 1;
    float outer = 0;

    int reach() const { return radius + (outer > 0 ? 1 : 0); }
};

Kernel kernelFor(double width) {
    Kernel k;
    width = std::min(width, kMaxBox);
    if (!(width > 1)) return k;
    const double half = (width - 1) / 2;
    k.radius = int(half);
    k.inner = float(1 / width);
    k.outer = float((half - k.radius) / width);
    return k;
}

int passesFor(int quality) { return std::clamp(quality, 0, kMaxQuality); }

// One output row over a whole row of accumulators at once, which vectorises. A box sum of at most
// 255 taps of 255 fits in 16 bits, and 16-bit lanes need fewer widening shuffles.
void columnStep(uint8_t* __restrict out, uint16_t* __restrict acc, const uint8_t* __restrict before,
                const uint8_t* __restrict after, const uint8_t* __restrict leaving, int n, float inner, float outer) {
    for (int i = 0; i < n; ++i) {
        const uint16_t s = acc[i], t = uint16_t(before[i] + after[i]);
        out[i] = uint8_t(int(float(s) * inner + float(t) * outer + 0.5f));
        acc[i] = uint16_t(s + uint16_t(after[i] - leaving[i]));
    }
}

// One pass down the columns, in place. Rows already overwritten are kept in a ring of the last
// radius + 2 original rows.
void blurColumns(uint8_t* base, int rowBytes, int height, int stride, const Kernel& k) {
    const int r = k.radius, ringRows = r + 2;
    std::vector<uint8_t> ring(std::size_t(ringRows) * rowBytes), zero(rowBytes, 0);
    std::vector<uint16_t> acc(rowBytes, 0);
    auto rowAt = [&](int j) { return base + std::ptrdiff_t(j) * stride; };
    auto source = [&](int j, int y) -> const uint8_t* {
        if (j < 0 || j >= height) return zero.data();
        return j <= y ? ring.data() + std::size_t(j % ringRows) * rowBytes : rowAt(j);
    };
    for (int j = 0; j <= std::min(r, height - 1); ++j) {
        const uint8_t* row = rowAt(j);
        for (int i = 0; i < rowBytes; ++i) acc[i] += row[i];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rowAt(y);
        std::memcpy(ring.data() + std::size_t(y % ringRows) * rowBytes, out, rowBytes);
        columnStep(out, acc.data(), source(y - r - 1, y), source(y + r + 1, y), source(y - r, y), rowBytes, k.inner,
                   k.outer);
    }
}

// Square tiles of Pixel-sized cells that a few register operations transpose at once.
template <class Pixel>
struct Tile;

// 8 x 8 bytes in eight 64-bit words; three stages swap 4-, 2- and 1-byte groups between words.
template <>
struct Tile<uint8_t> {
    static constexpr int kSize = 8;
    static void transpose(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride) {
        static_assert(std::endian::native == std::endian::little);
        uint64_t r[8];
        for (int j = 0; j < 8; ++j) std::memcpy(&r[j], src + std::ptrdiff_t(j) * srcStride, 8);
        swapGroups<4, 0x00000000FFFFFFFFull>(r);
        swapGroups<2, 0x0000FFFF0000FFFFull>(r);
        swapGroups<1, 0x00FF00FF00FF00FFull>(r);
        for (int j = 0; j < 8; ++j) std::memcpy(dst + std::ptrdiff_t(j) * dstStride, &r[j], 8);
    }

private:
    // Swaps the high `bytes`-byte groups of word j with the low ones of word j + bytes.
    template <int bytes, uint64_t low>
    static void swapGroups(uint64_t* r) {
        for (int j = 0; j < 8; ++j) {
            if (j & bytes) continue;
            const uint64_t a = r[j], b = r[j + bytes];
            r[j] = (a & low) | ((b & low) << (8 * bytes));
            r[j + bytes] = ((a >> (8 * bytes)) & low) | (b & ~low);
        }
    }
};

// 4 x 4 pixels in four 4-lane vectors, interleaved in two rounds.
template <>
struct Tile<uint32_t> {
    static constexpr int kSize = 4;
    static void transpose(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride) {
        typedef uint32_t Row __attribute__((vector_size(16)));
        Row r[4];
        for (int j = 0; j < 4; ++j) std::memcpy(&r[j], src + std::ptrdiff_t(j) * srcStride, 16);
        const Row t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
        const Row t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
        const Row t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
        const Row t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
        for (int j = 0; j < 4; ++j) std::memcpy(dst + std::ptrdiff_t(j) * dstStride, &r[j], 16);
    }
};

// Copies a width x height block of Pixel-sized cells to `dst` with rows and columns swapped: whole
// tiles in registers, the ragged right and bottom edges cell by cell.
template <class Pixel>
void transpose(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height) {
    constexpr int n = Tile<Pixel>::kSize, size = sizeof(Pixel);
    auto from = [&](int x, int y) { return src + std::ptrdiff_t(y) * srcStride + std::ptrdiff_t(x) * size; };
    auto to = [&](int x, int y) { return dst + std::ptrdiff_t(x) * dstStride + std::ptrdiff_t(y) * size; };
    const int fullW = width - width % n, fullH = height - height % n;
    for (int y = 0; y < fullH; y += n)
        for (int x = 0; x < fullW; x += n) Tile<Pixel>::transpose(from(x, y), srcStride, to(x, y), dstStride);
    for (int y = 0; y < height; ++y)
        for (int x = y < fullH ? fullW : 0; x < width; ++x) std::memcpy(to(x, y), from(x, y), size);
}

// Both axes over a plane of Pixel-sized cells. Rows are blurred as the columns of a transposed copy,
// so both axes run through the same vectorised column pass.
template <class Pixel>
void blurPlane(uint8_t* base, int width, int height, int stride, double blurX, double blurY, int quality) {
    const int passes = passesFor(quality);
    if (passes == 0 || width <= 0 || height <= 0) return;
    const Kernel kx = kernelFor(blurX), ky = kernelFor(blurY);
    constexpr int C = sizeof(Pixel);
    if (kx.reach() > 0) {
        const int tStride = height * C;
        std::vector<uint8_t> t(std::size_t(tStride) * std::size_t(width));
        transpose<Pixel>(base, stride, t.data(), tStride, width, height);
        for (int p = 0; p < passes; ++p) blurColumns(t.data(), tStride, width, tStride, kx);
        transpose<Pixel>(t.data(), tStride, base, stride, height, width);
    }
    if (ky.reach() > 0)
        for (int p = 0; p < passes; ++p) blurColumns(base, width * C, height, stride, ky);
}

// Variation over most of a plane gains nothing from blurring it piece by piece.
bool mostlyVarying(const VaryingSpans& varying, const AlphaMask& mask) {
    return varying.area() * 2 > int64_t(mask.width()) * mask.height();
}

}  // namespace

void BoxBlur::blur(PixelBuffer& buf, double blurX, double blurY, int quality) {
    blurPlane<uint32_t>(buf.bytes(0), buf.width, buf.height, buf.stride, blurX, blurY, quality);
}

void BoxBlur::blur(AlphaMask& mask, double blurX, double blurY, int quality) {
    const int rx = reach(blurX, quality), ry = reach(blurY, quality);
    if (rx == 0 && ry == 0) return;
    const VaryingSpans varying = VaryingSpans::of(mask, rx, ry);
    if (mostlyVarying(varying, mask))
        blurPlane<uint8_t>(mask.row(0), mask.width(), mask.height(), mask.width(), blurX, blurY, quality);
    else
        mask = blurred(mask, blurX, blurY, quality, varying);
}

AlphaMask BoxBlur::blurred(const AlphaMask& mask, double blurX, double blurY, int quality,
                           const VaryingSpans& varying) {
    AlphaMask out = mask;
    const int rx = reach(blurX, quality), ry = reach(blurY, quality), w = mask.width(), h = mask.height();
    if (rx == 0 && ry == 0) return out;
    if (mostlyVarying(varying, mask)) {
        blurPlane<uint8_t>(out.row(0), w, h, w, blurX, blurY, quality);
        return out;
    }
    // Each band of rows blurs the union of its rows' spans in a copy grown by the reach, where every
    // pixel it keeps sees what it sees in the whole plane; a constant patch blurs to itself.
    for (int y0 = 0; y0 < h; y0 += kBandRows) {
        const int y1 = std::min(h, y0 + kBandRows);
        for (const VaryingSpans::Span& s : varying.across(y0, y1, 2 * rx)) {
            const int gx0 = std::max(0, s.begin - rx), gx1 = std::min(w, s.end + rx);
            const int gy0 = std::max(0, y0 - ry), gy1 = std::min(h, y1 + ry);
            AlphaMask piece(gx1 - gx0, gy1 - gy0);
            for (int y = gy0; y < gy1; ++y)
                std::memcpy(piece.row(y - gy0), mask.row(y) + gx0, std::size_t(gx1 - gx0));
            blurPlane<uint8_t>(piece.row(0), piece.width(), piece.height(), piece.width(), blurX, blurY, quality);
            for (int y = y0; y < y1; ++y)
                std::memcpy(out.row(y) + s.begin, piece.row(y - gy0) + (s.begin - gx0), std::size_t(s.end - s.begin));
        }
    }
    return out;
}

int BoxBlur::reach(double boxWidth, int quality) { return kernelFor(boxWidth).reach() * passesFor(quality); }

Outsets BoxBlur::outsets(double blurX, double blurY, int quality) {
    const int x = reach(blurX, quality), y = reach(blurY, quality);
    return {x, y, x, y};
}

}  // namespace rt
