#include "runtime/paint/AffineSampler.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "runtime/process/Cpu.h"

namespace rt {

namespace {

constexpr int kShift = 16;
constexpr double kOne = 1 << kShift;

struct Source {
    const uint8_t* data;
    int width, height, stride;
    uint32_t alphaFill;  // 0xFF000000 for RGB24, whose top byte means nothing

    uint32_t at(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] | alphaFill;
    }
    uint32_t atOrClear(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? at(x, y) : 0;
    }
    // The texel at fixed-point (u, v), which must lie inside.
    const uint8_t* texel(int64_t u, int64_t v) const {
        return data + std::ptrdiff_t(v >> kShift) * stride + std::ptrdiff_t(u >> kShift) * 4;
    }
};

#ifdef __SSE2__
// The four texels from two rows (two adjacent texels each), weighted by fx, fy in 0..127.
inline uint32_t bilinear(uint64_t top, uint64_t bottom, uint32_t fx, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(top)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bottom)), zero);
    // v = t + (b - t) * fy / 128, then the same across the two texels of v.
    const __m128i v =
        _mm_add_epi16(t, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), _mm_set1_epi16(short(fy))), 7));
    const __m128i right = _mm_srli_si128(v, 8);
    const __m128i h =
        _mm_add_epi16(v, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, v), _mm_set1_epi16(short(fx))), 7));
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
}
#else
// a + (b - a) * f / 128 on all four channels, two at a time.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 128 - f;
    const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 7) & 0xFF00FF;
    const uint32_t ag = ((((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) << 1) & 0xFF00FF00;
    return rb | ag;
}

inline uint32_t bilinear(uint64_t top, uint64_t bottom, uint32_t fx, uint32_t fy) {
    return lerp(lerp(uint32_t(top), uint32_t(top >> 32), fx), lerp(uint32_t(bottom), uint32_t(bottom >> 32), fx),
                fy);
}
#endif

inline uint64_t pair(uint32_t left, uint32_t right) { return uint64_t(right) << 32 | left; }

struct Row {
    int64_t u, v, du, dv;  // fixed point, at column 0
    // From a column's top-left texel to the new texel row that the device row kRowsAhead below reads
    // there, in bytes; addresses from it are only prefetched, never read.
    std::ptrdiff_t ahead;
};

// A turned image is read across its rows, where the processor's own prefetch does not follow, so
// each device row stalls on the texel rows it is the first to reach. The sampler fetches them a few
// device rows early: a page turned a few degrees samples in under half the time.
constexpr int kRowsAhead = 4;

#ifdef __SSE2__
inline void prefetch(const Source& src, std::ptrdiff_t offset) {
    _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(src.data) + uintptr_t(offset)), _MM_HINT_T0);
}

// The two texels at `p` and the two at `q`, as [p's left, q's left, p's right, q's right].
inline __m128i texelPairs(const uint8_t* p, const uint8_t* q) {
    auto load = [](const uint8_t* t) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t)); };
    return _mm_unpacklo_epi32(load(p), load(q));
}

// The low 16 bits of c, c + step, c + 2 step, c + 3 step, each in four lanes.
__attribute__((target("avx2"))) inline __m256i fractions(int64_t c, int64_t step) {
    const auto at = [&](int k) { return short(uint16_t(c + k * step)); };
    return _mm256_setr_epi16(at(0), at(0), at(0), at(0), at(1), at(1), at(1), at(1), at(2), at(2), at(2), at(2),
                             at(3), at(3), at(3), at(3));
}

// t + (b - t) * fy / 128 from the bytes t, b of each channel and the weight bytes -fy, fy.
__attribute__((target("avx2"))) inline __m256i down(__m256i tb, __m256i weights) {
    return _mm256_add_epi16(_mm256_and_si256(tb, _mm256_set1_epi16(0xFF)),
                            _mm256_srai_epi16(_mm256_maddubs_epi16(tb, weights), 7));
}

// Four columns' sums in 16-bit lanes, columns 0, 1 | 2, 3, from their texels at `offsets` in the
// rows from `top` and from `bottom`, one row further, and their coordinates' fractions.
__attribute__((target("avx2"))) inline __m256i fourColumns(const uint8_t* top, const uint8_t* bottom,
                                                           const uint32_t* offsets, __m256i uf, __m256i vf) {
    const auto pairs = [&](const uint8_t* from, int k) {
        return texelPairs(from + offsets[k], from + offsets[k + 1]);
    };
    const __m256i t = _mm256_set_m128i(pairs(top, 2), pairs(top, 0));
    const __m256i b = _mm256_set_m128i(pairs(bottom, 2), pairs(bottom, 0));
    const __m256i wx = _mm256_srli_epi16(uf, kShift - 7), fy = _mm256_srli_epi16(vf, kShift - 7);
    // Bytes -fy, fy: a bytewise subtract takes fy from the low byte of fy << 8 without borrowing.
    const __m256i wy = _mm256_sub_epi8(_mm256_slli_epi16(fy, 8), fy);
    const __m256i left = down(_mm256_unpacklo_epi8(t, b), wy);
    const __m256i right = down(_mm256_unpackhi_epi8(t, b), wy);
    return _mm256_add_epi16(left, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(right, left), wx), 7));
}

// The vector loops take the image and the row by value: stores to `row` could alias references and
// have every field reloaded each time round.

// Eight inside columns at a time (where the processor has AVX2), with the same sums as
// bilinearPairs(); returns the column it stopped at. The loop is bound by its instruction count,
// shuffles most, so it spends few. The texel offsets of all eight columns come from one vector
// multiply-add of the coordinates' whole parts, kept in 32-bit lanes, and are taken one at a time,
// unsigned, into the top row and the row below it. The weights come from the fractions kept in 16-bit lanes (low 16 bits add up
// exactly), four lanes a column; the sums run on columns 0, 1 | 2, 3 and 4, 5 | 6, 7, each column's
// four channels side by side, and the step down is one multiply-add of each channel's interleaved
// texel pair, t + (-fy * t + fy * b) >> 7. One pack and one permute put the eight results in order,
// and the alpha fill goes on them, as a blend of opaque texels is opaque. Offsets must fit 32 bits.
__attribute__((target("avx2"))) int bilinearEights(Source src, Row r, uint32_t* row, int first, int last) {
    const int64_t u = r.u + r.du * first, v = r.v + r.dv * first;
    // Inside the image the coordinates fit 32 bits, and 32-bit sums of their low halves are exact.
    const __m256i column = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(int(u)), _mm256_mullo_epi32(column, _mm256_set1_epi32(int(r.du))));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(int(v)), _mm256_mullo_epi32(column, _mm256_set1_epi32(int(r.dv))));
    const __m256i uStep8 = _mm256_set1_epi32(int(8 * r.du)), vStep8 = _mm256_set1_epi32(int(8 * r.dv));
    const __m256i stride32 = _mm256_set1_epi32(src.stride);
    __m256i uf = fractions(u, r.du), vf = fractions(v, r.dv);
    const __m256i uHalf = _mm256_set1_epi16(short(uint16_t(4 * r.du))), vHalf = _mm256_set1_epi16(short(uint16_t(4 * r.dv)));
    const __m256i uStep = _mm256_set1_epi16(short(uint16_t(8 * r.du))), vStep = _mm256_set1_epi16(short(uint16_t(8 * r.dv)));
    const __m256i fill = _mm256_set1_epi32(int(src.alphaFill));
    const uint8_t* below = src.data + src.stride;
    alignas(32) uint32_t offsets[8];
    int i = first;
    for (; i + 7 < last; i += 8) {
        const __m256i x = _mm256_srai_epi32(us, kShift), y = _mm256_srai_epi32(vs, kShift);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets),
                           _mm256_add_epi32(_mm256_mullo_epi32(y, stride32), _mm256_slli_epi32(x, 2)));
        us = _mm256_add_epi32(us, uStep8);
        vs = _mm256_add_epi32(vs, vStep8);
        prefetch(src, std::ptrdiff_t(offsets[0]) + r.ahead);
        const __m256i low = fourColumns(src.data, below, offsets, uf, vf);
        const __m256i high =
            fourColumns(src.data, below, offsets + 4, _mm256_add_epi16(uf, uHalf), _mm256_add_epi16(vf, vHalf));
        uf = _mm256_add_epi16(uf, uStep);
        vf = _mm256_add_epi16(vf, vStep);
        // Packed as columns 0, 1, 4, 5 | 2, 3, 6, 7.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_or_si256(packed, fill));
    }
    return i;
}

// Two inside columns at a time, with the same arithmetic as bilinear(); returns the column it stopped at.
int bilinearPairs(Source src, Row r, uint32_t* row, int first, int last) {
    const __m128i zero = _mm_setzero_si128(), fill = _mm_set1_epi32(int(src.alphaFill));
    const __m128i low7 = _mm_set1_epi32(0x7F);
    int64_t u = r.u + r.du * first, v = r.v + r.dv * first;
    // Lanes u, v of the left column and u, v of the right one; inside the image they fit 32 bits.
    __m128i uv = _mm_set_epi32(int(v + r.dv), int(u + r.du), int(v), int(u));
    const __m128i step = _mm_set_epi32(int(2 * r.dv), int(2 * r.du), int(2 * r.dv), int(2 * r.du));
    const std::ptrdiff_t stride = src.stride;
    int i = first;
    for (; i + 1 < last; i += 2, u += 2 * r.du, v += 2 * r.dv) {
        const uint8_t* a = src.texel(u, v);
        const uint8_t* b = src.texel(u + r.du, v + r.dv);
        prefetch(src, a - src.data + r.ahead);
        // Each register holds one texel of both columns: [left column | right column].
        const __m128i top = _mm_or_si128(texelPairs(a, b), fill);
        const __m128i bottom = _mm_or_si128(texelPairs(a + stride, b + stride), fill);
        const __m128i t0 = _mm_unpacklo_epi8(top, zero), t1 = _mm_unpackhi_epi8(top, zero);
        const __m128i b0 = _mm_unpacklo_epi8(bottom, zero), b1 = _mm_unpackhi_epi8(bottom, zero);
        __m128i w = _mm_and_si128(_mm_srli_epi32(uv, kShift - 7), low7);
        uv = _mm_add_epi32(uv, step);
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        const __m128i wx = _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128i wy = _mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 1, 1));
        auto mix = [](__m128i x, __m128i y, __m128i f) {
            return _mm_add_epi16(x, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(y, x), f), 7));
        };
        const __m128i h = mix(mix(t0, b0, wy), mix(t1, b1, wy), wx);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(h, h));
    }
    return i;
}
#endif

// Narrows [first, last) to the columns where a + step * i lies strictly inside (lo, hi): `outward`
// keeps a column of slack each way (the per-pixel test decides), otherwise a column is given up
// each way so the columns left are surely inside.
void narrow(double a, double step, double lo, double hi, bool outward, int& first, int& last) {
    if (step == 0) {
        if (!(a > lo && a < hi)) last = first;
        return;
    }
    double i0 = (lo - a) / step, i1 = (hi - a) / step;
    if (i0 > i1) std::swap(i0, i1);
    i0 = outward ? std::floor(i0) : std::ceil(i0) + 1;
    i1 = outward ? std::ceil(i1) + 1 : std::floor(i1) - 1;
    first = std::max(first, int(std::clamp(i0, double(first), double(last))));
    last = std::min(last, int(std::clamp(i1, double(first), double(last))));
}

// Columns whose texels may fall outside the image.
template <bool Bilinear>
void sampleChecked(const Source& src, Row r, uint32_t* row, int first, int last) {
    int64_t u = r.u + r.du * first, v = r.v + r.dv * first;
    for (int i = first; i < last; ++i, u += r.du, v += r.dv) {
        const int x = int(u >> kShift), y = int(v >> kShift);
        if constexpr (Bilinear) {
            const uint32_t fx = uint32_t(u >> (kShift - 7)) & 0x7F, fy = uint32_t(v >> (kShift - 7)) & 0x7F;
            row[i] = bilinear(pair(src.atOrClear(x, y), src.atOrClear(x + 1, y)),
                              pair(src.atOrClear(x, y + 1), src.atOrClear(x + 1, y + 1)), fx, fy);
        } else {
            row[i] = src.atOrClear(x, y);
        }
    }
}

// Columns whose texels are all inside the image.
template <bool Bilinear>
void sampleInside(const Source& src, Row r, uint32_t* row, int first, int last) {
#ifdef __SSE2__
    if constexpr (Bilinear) {
        // Offsets within the image fit 32 bits for all but images of more than 2 GB.
        static constexpr int64_t kMostOffset = INT32_MAX;
        if (cpu::hasAvx2() && int64_t(src.height) * src.stride <= kMostOffset) first = bilinearEights(src, r, row, first, last);
        first = bilinearPairs(src, r, row, first, last);
    }
#endif
    int64_t u = r.u + r.du * first, v = r.v + r.dv * first;
    const uint64_t fill = uint64_t(src.alphaFill) << 32 | src.alphaFill;
    for (int i = first; i < last; ++i, u += r.du, v += r.dv) {
        const uint8_t* p = src.texel(u, v);
        if constexpr (Bilinear) {
            uint64_t top, bottom;
            std::memcpy(&top, p, 8);
            std::memcpy(&bottom, p + src.stride, 8);
            row[i] = bilinear(top | fill, bottom | fill, uint32_t(u >> (kShift - 7)) & 0x7F,
                              uint32_t(v >> (kShift - 7)) & 0x7F);
        } else {
            uint32_t texel;
            std::memcpy(&texel, p, 4);
            row[i] = texel | src.alphaFill;
        }
    }
}

template <bool Bilinear>
void sampleAll(const Source& src, const Matrix& inv, int originX, int originY, PixelBuffer& out) {
    // Bilinear samples sit between texel centres; nearest takes the texel under the pixel centre.
    const double texel = Bilinear ? 0.5 : 0, lo = Bilinear ? -1 : 0, reach = Bilinear ? 1 : 0;
    constexpr double kSafety = 0.25;  // texels kept from the edge against fixed-point drift
    const int64_t du = std::llround(inv.a * kOne), dv = std::llround(inv.b * kOne);
    // A device row further down starts (inv.c, inv.d) texels on; its bottom texels lie one row below.
    // Rows that far off the image (a picture shrunk to a few pixels) are not worth fetching.
    const double aheadRows = kRowsAhead * inv.d + 1, aheadColumns = kRowsAhead * inv.c;
    const std::ptrdiff_t ahead =
        std::abs(aheadRows) < src.height && std::abs(aheadColumns) < src.width
            ? std::ptrdiff_t(std::lround(aheadRows)) * src.stride + std::ptrdiff_t(std::lround(aheadColumns)) * 4
            : 0;
    for (int j = 0; j < out.height; ++j) {
        const Point start = inv.transformPoint({originX + 0.5, originY + j + 0.5});
        const double u0 = start.x - texel, v0 = start.y - texel;
        int first = 0, last = out.width;
        narrow(u0, inv.a, lo, src.width, true, first, last);
        narrow(v0, inv.b, lo, src.height, true, first, last);
        int inFirst = first, inLast = last;
        narrow(u0, inv.a, kSafety, src.width - reach - kSafety, false, inFirst, inLast);
        narrow(v0, inv.b, kSafety, src.height - reach - kSafety, false, inFirst, inLast);
        if (inLast <= inFirst) inFirst = inLast = last;
        uint32_t* row = out.row(j);
        if (last <= first) {
            std::fill_n(row, out.width, 0u);
            continue;
        }
        std::fill_n(row, first, 0u);
        std::fill(row + last, row + out.width, 0u);
        const Row r{std::llround(u0 * kOne), std::llround(v0 * kOne), du, dv, ahead};
        sampleChecked<Bilinear>(src, r, row, first, inFirst);
        sampleInside<Bilinear>(src, r, row, inFirst, inLast);
        sampleChecked<Bilinear>(src, r, row, inLast, last);
    }
}

}  // namespace

void AffineSampler::sample(cairo_surface_t* source, const Matrix& toDevice, int originX, int originY,
                           PixelBuffer& out, bool bilinear) {
    cairo_surface_flush(source);
    const Source src{cairo_image_surface_get_data(source), cairo_image_surface_get_width(source),
                     cairo_image_surface_get_height(source), cairo_image_surface_get_stride(source),
                     cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0u};
    const Matrix inv = toDevice.inverted();
    if (bilinear)
        sampleAll<true>(src, inv, originX, originY, out);
    else
        sampleAll<false>(src, inv, originX, originY, out);
}

}  // namespace rt
