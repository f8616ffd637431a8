#include "runtime/filters/ConvolutionFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "runtime/filters/Argb.h"
#include "runtime/process/Cpu.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace rt {

namespace {

// Weights and bias in fixed point: 16-bit weights with `shift` fraction bits, summed in 32 bits.
struct FixedKernel {
    struct Tap {
        int column, row;  // 0-based within the matrix
        int16_t weight;
    };
    std::vector<Tap> taps;
    int shift = 0;
    int32_t bias = 0;  // the bias in fixed point, with the rounding half added
};

FixedKernel fixedKernel(const ConvolutionFilter& f) {
    const double scale = 1 / (f.divisor == 0 ? 1 : f.divisor);
    std::vector<std::pair<int, double>> weights;
    double maxAbs = 0, sumAbs = 0;
    for (int n = 0; n < f.matrixX * f.matrixY && size_t(n) < f.matrix.size(); ++n) {
        const double w = f.matrix[size_t(n)] * scale;
        if (w == 0 || !std::isfinite(w)) continue;
        weights.emplace_back(n, w);
        maxAbs = std::max(maxAbs, std::abs(w));
        sumAbs += std::abs(w);
    }
    const double bias = std::isfinite(f.bias) ? std::clamp(f.bias, -1024.0, 1024.0) : 0;
    FixedKernel k;
    // As many fraction bits as the weights and the sums leave room for.
    k.shift = 14;
    while (k.shift > 0 && (maxAbs * double(1 << k.shift) > 32767 ||
                           (sumAbs * 255 + std::abs(bias) + 1) * double(1 << k.shift) > double(1 << 30)))
        --k.shift;
    for (const auto& [n, w] : weights) {
        const long q = std::lround(w * double(1 << k.shift));
        if (q != 0) k.taps.push_back({n % f.matrixX, n / f.matrixX, int16_t(std::clamp(q, -32767L, 32767L))});
    }
    k.bias = int32_t(std::lround(bias * double(1 << k.shift))) + (k.shift > 0 ? 1 << (k.shift - 1) : 0);
    return k;
}

// Source rows with room for the kernel at both ends: index k holds source pixel k - left (edge
// pixels repeated, or the border colour), so tap column i of output pixel x reads index x + i.
class PaddedRows {
public:
    PaddedRows(const PixelBuffer& src, const ConvolutionFilter& f, int paddedWidth, uint32_t border)
        : src_(src), clamp_(f.clamp), border_(border), left_(f.matrixX / 2), top_(f.matrixY / 2),
          rows_(size_t(f.matrixY), std::vector<uint32_t>(size_t(paddedWidth))) {}

    // Copies source row `v` (which may lie outside the buffer) into its slot.
    void load(int v) {
        std::vector<uint32_t>& row = slot(v);
        const bool inside = v >= 0 && v < src_.height;
        if (!inside && !clamp_) {
            std::fill(row.begin(), row.end(), border_);
            return;
        }
        const uint32_t* s = src_.row(std::clamp(v, 0, src_.height - 1));
        const int w = src_.width;
        std::memcpy(row.data() + left_, s, size_t(w) * sizeof(uint32_t));
        for (int k = 0; k < left_; ++k) row[size_t(k)] = clamp_ ? s[0] : border_;
        for (size_t k = size_t(left_ + w); k < row.size(); ++k) row[k] = clamp_ ? s[w - 1] : border_;
    }
    // The padded copy of the row that kernel row `j` reads for output row `y`.
    const uint32_t* forTap(int y, int j) { return slot(y + j - top_).data(); }
    int top() const { return top_; }
    int bottomReach(int matrixY) const { return matrixY - 1 - top_; }
    int left() const { return left_; }

private:
    std::vector<uint32_t>& slot(int v) {
        const int n = int(rows_.size());
        return rows_[size_t(((v % n) + n) % n)];
    }

    const PixelBuffer& src_;
    bool clamp_;
    uint32_t border_;
    int left_, top_;
    std::vector<std::vector<uint32_t>> rows_;
};

struct RowTap {
    const uint32_t* pixels;
    int16_t weight;
};

// Colour within alpha, so the pixel stays valid premultiplied.
uint32_t finishPixel(const int32_t sum[4], const FixedKernel& k, bool preserveAlpha, uint32_t centre) {
    auto toByte = [&](int32_t s) { return uint32_t(std::clamp((s + k.bias) >> k.shift, 0, 255)); };
    const uint32_t a = preserveAlpha ? Argb::alpha(centre) : toByte(sum[3]);
    return Argb::pack(a, std::min(a, toByte(sum[2])), std::min(a, toByte(sum[1])), std::min(a, toByte(sum[0])));
}

// The same sums as the vector path, one pixel at a time; channels in memory order (b, g, r, a).
void convolveScalar(const std::vector<RowTap>& taps, const FixedKernel& k, bool preserveAlpha,
                    const uint32_t* centre, int from, int width, uint32_t* out) {
    for (int x = from; x < width; ++x) {
        int32_t sum[4] = {0, 0, 0, 0};
        for (const RowTap& t : taps) {
            const uint32_t p = t.pixels[x];
            for (int c = 0; c < 4; ++c) sum[c] += int32_t((p >> (8 * c)) & 0xFF) * t.weight;
        }
        out[x] = finishPixel(sum, k, preserveAlpha, centre[x]);
    }
}

#if defined(__SSE2__)
// More taps than this take the scalar path (a 5 x 5 kernel has 25).
constexpr size_t kMaxVectorTaps = 26;

// Turns the 32-bit sums of four pixels (one register each, channels in memory order) into bytes and
// stores them, colour within alpha.
class VectorFinish {
public:
    VectorFinish(const FixedKernel& k, bool preserveAlpha)
        : bias_(_mm_set1_epi32(k.bias)), shift_(_mm_cvtsi32_si128(k.shift)), preserveAlpha_(preserveAlpha) {}

    void store(__m128i acc0, __m128i acc1, __m128i acc2, __m128i acc3, const uint32_t* centre, uint32_t* out) const {
        const __m128i lo = toBytes(_mm_packs_epi32(scaled(acc0), scaled(acc1)));
        const __m128i hi = toBytes(_mm_packs_epi32(scaled(acc2), scaled(acc3)));
        __m128i alo, ahi;
        if (preserveAlpha_) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre));
            alo = alphaOf(_mm_unpacklo_epi8(c, zero_));
            ahi = alphaOf(_mm_unpackhi_epi8(c, zero_));
        } else {
            alo = alphaOf(lo);
            ahi = alphaOf(hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(finish(lo, alo), finish(hi, ahi)));
    }

private:
    __m128i scaled(__m128i acc) const { return _mm_sra_epi32(_mm_add_epi32(acc, bias_), shift_); }
    __m128i toBytes(__m128i v) const { return _mm_min_epi16(_mm_max_epi16(v, zero_), maxByte_); }
    static __m128i alphaOf(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    __m128i finish(__m128i v, __m128i alpha) const {
        const __m128i colour = _mm_min_epi16(v, alpha);
        return _mm_or_si128(_mm_andnot_si128(alphaLanes_, colour), _mm_and_si128(alphaLanes_, alpha));
    }

    const __m128i zero_ = _mm_setzero_si128();
    const __m128i maxByte_ = _mm_set1_epi16(255);
    const __m128i alphaLanes_ = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i bias_, shift_;
    bool preserveAlpha_;
};

// Two weights as the multiply-add takes them from a 32-bit lane.
int32_t weightPair(int16_t first, int16_t second) {
    return int32_t(uint16_t(first)) | int32_t(uint32_t(uint16_t(second)) << 16);
}

// Taps go in pairs through a multiply-add of 16-bit channels into 32-bit sums.
struct TapPair {
    const uint32_t *first, *second;
    __m128i weights;  // the two weights in each 32-bit lane
};

struct TapPairs {
    TapPair pairs[kMaxVectorTaps / 2];
    size_t count;
};

// An odd one out pairs with itself at weight 0.
TapPairs tapPairs(const std::vector<RowTap>& taps) {
    TapPairs out;
    out.count = (taps.size() + 1) / 2;
    for (size_t p = 0; p < out.count; ++p) {
        const RowTap& t1 = taps[2 * p];
        const bool second = 2 * p + 1 < taps.size();
        const RowTap& t2 = second ? taps[2 * p + 1] : t1;
        out.pairs[p] = {t1.pixels, t2.pixels, _mm_set1_epi32(weightPair(t1.weight, second ? t2.weight : 0))};
    }
    return out;
}

// Four pixels at a time, from pixel `from`; returns the pixel it stopped at.
int convolveSse2(const TapPairs& taps, const VectorFinish& finish, const uint32_t* centre, int from, int width,
                 uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const TapPair* pairs = taps.pairs;
    const size_t pairCount = taps.count;
    int x = from;
    for (; x + 4 <= width; x += 4) {
        __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (size_t p = 0; p < pairCount; ++p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[p].first + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[p].second + x));
            const __m128i w = pairs[p].weights;
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), w));
        }
        finish.store(acc0, acc1, acc2, acc3, centre + x, out + x);
    }
    return x;
}

// A 3 x 3 kernel whose eight outer weights are equal (a sharpen, a box) sums to
// (centre - ring) * pixel + ring * (sum of the 3 x 3 box): the same sums as its nine taps.
struct RingWeights {
    int16_t centre, ring;
};

std::optional<RingWeights> ringWeights(const FixedKernel& k, const ConvolutionFilter& f) {
    if (f.matrixX != 3 || f.matrixY != 3) return std::nullopt;
    int32_t q[9] = {};
    for (const auto& t : k.taps) q[t.row * 3 + t.column] = t.weight;
    for (int i = 0; i < 9; ++i)
        if (i != 4 && q[i] != q[0]) return std::nullopt;
    const int32_t centre = q[4] - q[0];
    if (centre < -32767 || centre > 32767) return std::nullopt;
    return RingWeights{int16_t(centre), int16_t(q[0])};
}

// Four pixels' channels as 16-bit lanes, in order.
__attribute__((target("avx2"))) inline __m256i widened(const uint32_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// columnSums() four columns a step in one register; returns the column it stopped at.
__attribute__((target("avx2"))) int columnSumsAvx2(const uint32_t* top, const uint32_t* mid, const uint32_t* bottom,
                                                   int n, uint16_t* out) {
    int k = 0;
    for (; k + 4 <= n; k += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k),
                            _mm256_add_epi16(_mm256_add_epi16(widened(top + k), widened(mid + k)), widened(bottom + k)));
    return k;
}

// Each column summed over three rows, channels as 16-bit lanes (at most 765).
void columnSums(const uint32_t* top, const uint32_t* mid, const uint32_t* bottom, int n, uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    int k = cpu::hasAvx2() ? columnSumsAvx2(top, mid, bottom, n, out) : 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mid + k));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                         _mm_unpacklo_epi8(c, zero));
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                         _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 8), hi);
    }
    for (; k < n; ++k)
        for (int c = 0; c < 4; ++c)
            out[4 * k + c] = uint16_t(((top[k] >> (8 * c)) & 0xFF) + ((mid[k] >> (8 * c)) & 0xFF) +
                                      ((bottom[k] >> (8 * c)) & 0xFF));
}

// `sums` of the padded columns (source column x at x + 1); one multiply-add per channel pair (pixel,
// box sum). `centre` may be `out`: each step reads its pixels before it stores them.
int convolveRingSse2(const uint16_t* sums, RingWeights w, const VectorFinish& finish, const uint32_t* centre,
                     int from, int width, uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_set1_epi32(weightPair(w.centre, w.ring));
    auto at = [sums](int column) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * column)); };
    int x = from;
    for (; x + 4 <= width; x += 4) {
        // Box sums of pixels x, x + 1 (lo) and x + 2, x + 3 (hi): padded columns x to x + 5.
        const __m128i slo = _mm_add_epi16(_mm_add_epi16(at(x), at(x + 1)), at(x + 2));
        const __m128i shi = _mm_add_epi16(_mm_add_epi16(at(x + 2), at(x + 3)), at(x + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x));
        const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
        finish.store(_mm_madd_epi16(_mm_unpacklo_epi16(clo, slo), weights),
                     _mm_madd_epi16(_mm_unpackhi_epi16(clo, slo), weights),
                     _mm_madd_epi16(_mm_unpacklo_epi16(chi, shi), weights),
                     _mm_madd_epi16(_mm_unpackhi_epi16(chi, shi), weights), centre + x, out + x);
    }
    return x;
}

// VectorFinish's steps on registers of four pixels, 16-bit channels, a pixel each 64 bits.
struct WideFinish {
    __m256i bias, maxByte;
    __m128i shift;
    bool preserveAlpha;
};

// Lambdas take no target attribute from their function, so the AVX2 steps are functions of their own.
__attribute__((target("avx2"))) inline __m256i wideScaled(const WideFinish& f, __m256i acc) {
    return _mm256_sra_epi32(_mm256_add_epi32(acc, f.bias), f.shift);
}

__attribute__((target("avx2"))) inline __m256i wideBytes(const WideFinish& f, __m256i acc0, __m256i acc1) {
    const __m256i v = _mm256_packs_epi32(wideScaled(f, acc0), wideScaled(f, acc1));
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), f.maxByte);
}

// Colour within alpha; `alphaFrom` gives each pixel's alpha in its fourth lane.
__attribute__((target("avx2"))) inline __m256i wideFinished(__m256i v, __m256i alphaFrom) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(alphaFrom, 0xFF), 0xFF);
    return _mm256_blend_epi16(_mm256_min_epi16(v, alpha), alpha, 0x88);
}

// The box sums of four pixels from the column sums of their padded columns, which start at `sums`.
__attribute__((target("avx2"))) inline __m256i boxSums(const uint16_t* sums) {
    auto at = [sums](int column) { return reinterpret_cast<const __m256i*>(sums + 4 * column); };
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_loadu_si256(at(0)), _mm256_loadu_si256(at(1))),
                            _mm256_loadu_si256(at(2)));
}

// convolveRingSse2() eight pixels a step. The multiply-adds work within 128-bit lanes, so their sums
// come as pixels 0, 2 | 1, 3, which the pack to 16 bits puts back in order; the pack to bytes
// interleaves the two halves' lanes, which one permute undoes.
__attribute__((target("avx2"))) int convolveRingAvx2(const uint16_t* sums, RingWeights w, const FixedKernel& k,
                                                     bool preserveAlpha, const uint32_t* centre, int width,
                                                     uint32_t* out) {
    const WideFinish f{_mm256_set1_epi32(k.bias), _mm256_set1_epi16(255), _mm_cvtsi32_si128(k.shift), preserveAlpha};
    const __m256i weights = _mm256_set1_epi32(weightPair(w.centre, w.ring));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Box sums of pixels x to x + 3 (padded columns x to x + 5) and of x + 4 to x + 7.
        const __m256i slo = boxSums(sums + 4 * x), shi = boxSums(sums + 4 * (x + 4));
        const __m256i clo = widened(centre + x), chi = widened(centre + x + 4);
        const __m256i lo = wideBytes(f, _mm256_madd_epi16(_mm256_unpacklo_epi16(clo, slo), weights),
                                     _mm256_madd_epi16(_mm256_unpackhi_epi16(clo, slo), weights));
        const __m256i hi = wideBytes(f, _mm256_madd_epi16(_mm256_unpacklo_epi16(chi, shi), weights),
                                     _mm256_madd_epi16(_mm256_unpackhi_epi16(chi, shi), weights));
        const __m256i packed = _mm256_packus_epi16(wideFinished(lo, f.preserveAlpha ? clo : lo),
                                                   wideFinished(hi, f.preserveAlpha ? chi : hi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return x;
}

// convolveSse2() eight pixels a step. The unpacks work within 128-bit lanes, so the sums come as
// pixels 0, 4 | 1, 5 | 2, 6 | 3, 7, which the two packs put back in order.
__attribute__((target("avx2"))) int convolveAvx2(const TapPairs& taps, const FixedKernel& k, bool preserveAlpha,
                                                 const uint32_t* centre, int width, uint32_t* out) {
    const WideFinish f{_mm256_set1_epi32(k.bias), _mm256_set1_epi16(255), _mm_cvtsi32_si128(k.shift), preserveAlpha};
    const __m256i zero = _mm256_setzero_si256();
    auto at = [](const uint32_t* p) { return reinterpret_cast<const __m256i*>(p); };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (size_t p = 0; p < taps.count; ++p) {
            const TapPair& pair = taps.pairs[p];
            const __m256i a = _mm256_loadu_si256(at(pair.first + x)), b = _mm256_loadu_si256(at(pair.second + x));
            const __m256i w = _mm256_broadcastsi128_si256(pair.weights);
            const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
            const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), w));
        }
        const __m256i lo = wideBytes(f, acc0, acc1), hi = wideBytes(f, acc2, acc3);
        const __m256i c = _mm256_loadu_si256(at(centre + x));
        const __m256i alo = f.preserveAlpha ? _mm256_unpacklo_epi8(c, zero) : lo;
        const __m256i ahi = f.preserveAlpha ? _mm256_unpackhi_epi8(c, zero) : hi;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_packus_epi16(wideFinished(lo, alo), wideFinished(hi, ahi)));
    }
    return x;
}

// The same sums one pixel at a time.
void convolveRingScalar(const uint16_t* sums, RingWeights w, const FixedKernel& k, bool preserveAlpha,
                        const uint32_t* centre, int from, int width, uint32_t* out) {
    for (int x = from; x < width; ++x) {
        const uint32_t p = centre[x];
        int32_t sum[4];
        for (int c = 0; c < 4; ++c) {
            const uint16_t* s = sums + 4 * x + c;
            sum[c] = int32_t((p >> (8 * c)) & 0xFF) * w.centre + int32_t(s[0] + s[4] + s[8]) * w.ring;
        }
        out[x] = finishPixel(sum, k, preserveAlpha, p);
    }
}

// A ring kernel works on the rows in place: output row y goes over its source once the column sums
// of row y + 1, the last to read it, are taken. The sums of two rows are kept.
void convolveRing(PixelBuffer& buf, const ConvolutionFilter& f, const FixedKernel& k, RingWeights w,
                  uint32_t border) {
    const int width = buf.width;
    const std::vector<uint32_t> borderRow(f.clamp ? 0 : size_t(width), border);
    auto source = [&](int v) -> const uint32_t* {
        if (v >= 0 && v < buf.height) return buf.row(v);
        return f.clamp ? buf.row(std::clamp(v, 0, buf.height - 1)) : borderRow.data();
    };
    std::vector<uint16_t> sums[2] = {std::vector<uint16_t>(size_t(width + 2) * 4),
                                     std::vector<uint16_t>(size_t(width + 2) * 4)};
    auto take = [&](int y) {
        uint16_t* s = sums[y % 2].data();
        columnSums(source(y - 1), source(y), source(y + 1), width, s + 4);
        // The padded columns outside repeat the edge columns or sum the border colour three times.
        for (int c = 0; c < 4; ++c) {
            const auto outside = uint16_t(3 * ((border >> (8 * c)) & 0xFF));
            s[c] = f.clamp ? s[4 + c] : outside;
            s[4 * (width + 1) + c] = f.clamp ? s[4 * width + c] : outside;
        }
    };
    const VectorFinish finish(k, f.preserveAlpha);
    take(0);
    for (int y = 0; y < buf.height; ++y) {
        if (y + 1 < buf.height) take(y + 1);
        const uint16_t* s = sums[y % 2].data();
        uint32_t* row = buf.row(y);
        int done = cpu::hasAvx2() ? convolveRingAvx2(s, w, k, f.preserveAlpha, row, width, row) : 0;
        done = convolveRingSse2(s, w, finish, row, done, width, row);
        convolveRingScalar(s, w, k, f.preserveAlpha, row, done, width, row);
    }
}
#endif

// Any other kernel reads padded copies of its rows, so each output row goes straight over its source.
void convolveTaps(PixelBuffer& buf, const ConvolutionFilter& f, const FixedKernel& k, uint32_t border) {
    PaddedRows rows(buf, f, buf.width + f.matrixX - 1, border);
    for (int v = -rows.top(); v < rows.bottomReach(f.matrixY); ++v) rows.load(v);
    std::vector<RowTap> taps;
    taps.reserve(k.taps.size());
#if defined(__SSE2__)
    const VectorFinish finish(k, f.preserveAlpha);
#endif
    for (int y = 0; y < buf.height; ++y) {
        // Each row is copied before the output overwrites it, and kept while later rows read it.
        rows.load(y + rows.bottomReach(f.matrixY));
        taps.clear();
        for (const auto& t : k.taps) taps.push_back({rows.forTap(y, t.row) + t.column, t.weight});
        const uint32_t* centre = rows.forTap(y, rows.top()) + rows.left();
        uint32_t* out = buf.row(y);
        int done = 0;
#if defined(__SSE2__)
        if (taps.size() <= kMaxVectorTaps) {
            const TapPairs pairs = tapPairs(taps);
            if (cpu::hasAvx2()) done = convolveAvx2(pairs, k, f.preserveAlpha, centre, buf.width, out);
            done = convolveSse2(pairs, finish, centre, done, buf.width, out);
        }
#endif
        convolveScalar(taps, k, f.preserveAlpha, centre, done, buf.width, out);
    }
}

}  // namespace

void ConvolutionFilter::apply(PixelBuffer& buf) const {
    if (matrixX <= 0 || matrixY <= 0 || buf.width <= 0 || buf.height <= 0) return;
    const FixedKernel k = fixedKernel(*this);
    const uint32_t border = Argb::premultiply(color, uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
#if defined(__SSE2__)
    if (const std::optional<RingWeights> ring = ringWeights(k, *this)) return convolveRing(buf, *this, k, *ring, border);
#endif
    convolveTaps(buf, *this, k, border);
}

std::shared_ptr<BitmapFilter> ConvolutionFilter::clone() const { return std::make_shared<ConvolutionFilter>(*this); }

}  // namespace rt
