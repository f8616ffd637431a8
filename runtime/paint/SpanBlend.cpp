#include "runtime/paint/SpanBlend.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "runtime/process/Cpu.h"

namespace rt {

namespace {

inline uint32_t over(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0xFF) return s;
    return s + SpanBlend::scale(d, 255 - a);
}

inline void blendOne(uint32_t& dst, uint32_t src, uint32_t m) {
    if (m == 0) return;
    const uint32_t s = m == 255 ? src : SpanBlend::scale(src, m);
    if (s != 0) dst = over(s, dst);
}

#ifdef __SSE2__
// x * m / 255 per 16-bit lane, with the scalar rounding.
inline __m128i mul16(__m128i x, __m128i m) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels widened to 16-bit lanes, their alpha in every lane of each.
inline __m128i alphas(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels: s * m over d, 16-bit lanes; m holds each pixel's mask in its four lanes.
inline __m128i blendPair(__m128i s, __m128i d, __m128i m) {
    const __m128i sm = mul16(s, m);
    return _mm_add_epi16(sm, mul16(d, _mm_sub_epi16(_mm_set1_epi16(255), alphas(sm))));
}

// Two pixels: s over d, 16-bit lanes.
inline __m128i overPair(__m128i s, __m128i d) {
    return _mm_add_epi16(s, mul16(d, _mm_sub_epi16(_mm_set1_epi16(255), alphas(s))));
}

// Four pixels of source over four of the target.
inline __m128i overFour(__m128i src, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = overPair(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = overPair(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_packus_epi16(lo, hi);
}

// Four pixels of source over four of the target, masks m0..m3 in the low four bytes of `masks`.
inline __m128i blendFour(__m128i src, __m128i dst, uint32_t masks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(masks)), zero);
    const __m128i m = _mm_unpacklo_epi16(m16, m16);  // m0 m0 m1 m1 m2 m2 m3 m3
    const __m128i lo = blendPair(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(m, m));
    const __m128i hi = blendPair(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(m, m));
    return _mm_packus_epi16(lo, hi);
}

inline bool allOpaque(__m128i p) {
    const __m128i a = _mm_set1_epi32(int(0xFF000000));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, a), a)) == 0xFFFF;
}

// Four masks of a run, one per pixel, packed into 32 bits.
inline uint32_t fourMasks(const uint8_t* cover, uint32_t constant, uint32_t alpha, int i) {
    if (!cover) return constant * 0x01010101u;
    if (alpha == 255) {
        uint32_t m;
        std::memcpy(&m, cover + i, 4);
        return m;
    }
    return SpanBlend::mul(cover[i], alpha) | SpanBlend::mul(cover[i + 1], alpha) << 8 |
           SpanBlend::mul(cover[i + 2], alpha) << 16 | SpanBlend::mul(cover[i + 3], alpha) << 24;
}

// mul16 in sixteen lanes.
__attribute__((target("avx2"))) inline __m256i mul16Avx2(__m256i x, __m256i m) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, m), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Pixels (`fill` on each) times `factor` / 255 plus the premultiplied `constant`, eight at a time;
// returns how many were done. The same sums as the four-pixel loop of scaledPlus.
__attribute__((target("avx2"))) int scaledPlusAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t fill,
                                                   uint32_t factor, uint32_t constant) {
    const __m256i zero = _mm256_setzero_si256(), f = _mm256_set1_epi16(int16_t(factor));
    const __m256i k = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(constant)), zero);
    const __m256i fill8 = _mm256_set1_epi32(int(fill));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), fill8);
        // In-lane unpacking and packing keep the pixels in order.
        const __m256i lo = _mm256_add_epi16(mul16Avx2(_mm256_unpacklo_epi8(s, zero), f), k);
        const __m256i hi = _mm256_add_epi16(mul16Avx2(_mm256_unpackhi_epi8(s, zero), f), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Pixels (`fill` on each) times `factor` / 255 plus the premultiplied `constant`, four or eight at a
// time; returns how many were done, the rest being fewer than four.
int scaledPlus(uint32_t* dst, const uint32_t* src, int n, uint32_t fill, uint32_t factor, uint32_t constant) {
    int i = cpu::hasAvx2() ? scaledPlusAvx2(dst, src, n, fill, factor, constant) : 0;
    const __m128i zero = _mm_setzero_si128(), factor16 = _mm_set1_epi16(int16_t(factor));
    const __m128i constant16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(constant)), zero);
    const __m128i fill4 = _mm_set1_epi32(int(fill));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), fill4);
        const __m128i lo = _mm_add_epi16(mul16(_mm_unpacklo_epi8(s, zero), factor16), constant16);
        const __m128i hi = _mm_add_epi16(mul16(_mm_unpackhi_epi8(s, zero), factor16), constant16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}
#endif

inline uint32_t maskAt(const uint8_t* cover, uint32_t constant, uint32_t alpha, int i) {
    return cover ? SpanBlend::mul(cover[i], alpha) : constant;
}

}  // namespace

void SpanBlend::image(uint32_t* dst, const uint32_t* src, int n, const uint8_t* cover, uint8_t constant,
                      uint8_t alpha, uint32_t alphaFill) {
    const uint32_t constantMask = mul(constant, alpha);
    if (!cover && constantMask == 0) return;
    int i = 0;
#ifdef __SSE2__
    const __m128i fill = _mm_set1_epi32(int(alphaFill));
    auto load = [&](int at) { return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)), fill); };
    auto store = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v); };
    auto blend = [&](int at, __m128i s, uint32_t masks) {
        store(at, blendFour(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at)), masks));
    };
    if (!cover && constantMask == 255) {
        // Inside the polygon at full alpha: opaque source pixels are copied, eight at a time.
        for (; i + 8 <= n; i += 8) {
            const __m128i a = load(i), b = load(i + 4);
            if (allOpaque(_mm_and_si128(a, b))) {
                store(i, a);
                store(i + 4, b);
                continue;
            }
            store(i, overFour(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i))));
            store(i + 4, overFour(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 4))));
        }
    }
    for (; i + 4 <= n; i += 4) {
        const uint32_t masks = fourMasks(cover, constantMask, alpha, i);
        if (masks == 0) continue;
        const __m128i s = load(i);
        if (masks == 0xFFFFFFFFu && allOpaque(s))
            store(i, s);
        else
            blend(i, s, masks);
    }
#endif
    for (; i < n; ++i) blendOne(dst[i], src[i] | alphaFill, maskAt(cover, constantMask, alpha, i));
}

void SpanBlend::imageBetween(uint32_t* dst, const uint32_t* src, int n, const uint8_t* cover, uint8_t constant,
                             uint8_t alpha, uint32_t alphaFill, std::optional<uint32_t> under,
                             std::optional<uint32_t> over) {
    if (cover || constant < 255) {
        // Edge runs are short: the paints one pixel at a time.
        for (int i = 0; i < n; ++i) {
            const uint32_t k = cover ? cover[i] : constant;
            if (k == 0) continue;
            if (under) blendOne(dst[i], *under, k);
            blendOne(dst[i], src[i] | alphaFill, mul(k, alpha));
            if (over) blendOne(dst[i], *over, k);
        }
        return;
    }
    int i = 0;
#ifdef __SSE2__
    const __m128i fill = _mm_set1_epi32(int(alphaFill));
    auto load = [&](int at) { return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)), fill); };
    auto store = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v); };
    // An opaque source over one colour is the source times one factor plus one constant, one product
    // a channel; so is one colour over any pixel. The source with the paper under it and a shade over
    // it takes both in turn, the run still in the cache.
    const bool opaque = alphaFill == 0xFF000000u;
    if (opaque && under) {
        i = scaledPlus(dst, src, n, alphaFill, alpha, scale(*under, 255 - alpha));
        if (over) i = scaledPlus(dst, dst, i, 0, 255 - (*over >> 24), *over);
    } else if (opaque && over && alpha == 255) {
        i = scaledPlus(dst, src, n, alphaFill, 255 - (*over >> 24), *over);
    }
    const uint32_t masks = uint32_t(alpha) * 0x01010101u;
    const __m128i below = _mm_set1_epi32(int(under.value_or(0))), above = _mm_set1_epi32(int(over.value_or(0)));
    for (; i + 4 <= n; i += 4) {
        __m128i d = under ? below : _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        d = blendFour(load(i), d, masks);
        store(i, over ? overFour(above, d) : d);
    }
#endif
    for (; i < n; ++i) {
        if (under) dst[i] = *under;
        blendOne(dst[i], src[i] | alphaFill, alpha);
        if (over) blendOne(dst[i], *over, 255);
    }
}

void SpanBlend::solid(uint32_t* dst, uint32_t color, int n, const uint8_t* cover, uint8_t constant) {
    if ((!cover && constant == 0) || color == 0) return;
    if (!cover && constant == 255 && color >> 24 == 0xFF) {
        std::fill_n(dst, n, color);  // the inside of an opaque fill: the library's widest stores
        return;
    }
    int i = 0;
#ifdef __SSE2__
    const __m128i s = _mm_set1_epi32(int(color));
    const bool opaque = color >> 24 == 0xFF;
    if (!cover && constant == 255 && !opaque) {
        // A translucent colour over a whole run: the colour and its inverse alpha widen once.
        const __m128i zero = _mm_setzero_si128();
        const __m128i s16 = _mm_unpacklo_epi8(s, zero);
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alphas(s16));
        for (; i + 4 <= n; i += 4) {
            __m128i* d = reinterpret_cast<__m128i*>(dst + i);
            const __m128i v = _mm_loadu_si128(d);
            const __m128i lo = _mm_add_epi16(s16, mul16(_mm_unpacklo_epi8(v, zero), inverse));
            const __m128i hi = _mm_add_epi16(s16, mul16(_mm_unpackhi_epi8(v, zero), inverse));
            _mm_storeu_si128(d, _mm_packus_epi16(lo, hi));
        }
    }
    for (; i + 4 <= n; i += 4) {
        const uint32_t masks = fourMasks(cover, constant, 255, i);
        if (masks == 0) continue;
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        if (masks == 0xFFFFFFFFu && opaque)
            _mm_storeu_si128(d, s);
        else
            _mm_storeu_si128(d, blendFour(s, _mm_loadu_si128(d), masks));
    }
#endif
    for (; i < n; ++i) blendOne(dst[i], color, maskAt(cover, constant, 255, i));
}

}  // namespace rt
