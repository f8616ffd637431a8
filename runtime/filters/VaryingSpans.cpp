#include "runtime/filters/VaryingSpans.h"

#include <algorithm>
#include <cstring>

namespace rt {

namespace {

constexpr int B = VaryingSpans::kBlock;

// Marks, in `marks` (zeroed), each block of row `cur` holding a pixel that differs from its right
// neighbour or from the pixel below it (in `next`), and the `widen` blocks either side of it. Pixels
// past the row's end read as 0, as does the one before its start. `diff` holds a row's bytes, padded
// to whole blocks with zeros.
void markChanges(const uint8_t* cur, const uint8_t* next, int width, int widen, uint8_t* diff, uint8_t* marks) {
    // Byte by byte first, which vectorises; then eight bytes a block, skipping quiet stretches.
    for (int x = 0; x + 1 < width; ++x) diff[x] = uint8_t((cur[x] ^ cur[x + 1]) | (cur[x] ^ next[x]));
    diff[width - 1] = uint8_t(cur[width - 1] | (cur[width - 1] ^ next[width - 1]));
    diff[0] |= cur[0];
    const int n = (width + B - 1) / B;
    auto block = [diff](int k) {
        uint64_t b;
        std::memcpy(&b, diff + std::size_t(k) * B, B);
        return b;
    };
    for (int k = 0; k < n; ++k) {
        if (k + 4 <= n && (block(k) | block(k + 1) | block(k + 2) | block(k + 3)) == 0) {
            k += 3;
            continue;
        }
        if (block(k) == 0) continue;
        const int lo = std::max(0, k - widen), hi = std::min(n, k + widen + 1);
        std::memset(marks + lo, 1, std::size_t(hi - lo));
    }
}

// Appends the runs of non-zero counts, in blocks, as pixel spans.
void appendRuns(const int* count, int n, int width, std::vector<VaryingSpans::Span>& out, int64_t& area) {
    for (int k = 0; k < n;) {
        if (k + 4 <= n && (count[k] | count[k + 1] | count[k + 2] | count[k + 3]) == 0) {
            k += 4;
            continue;
        }
        if (count[k] == 0) {
            ++k;
            continue;
        }
        const int k0 = k;
        while (k < n && count[k] > 0) ++k;
        const VaryingSpans::Span s{k0 * B, std::min(k * B, width)};
        out.push_back(s);
        area += s.end - s.begin;
    }
}

}  // namespace

VaryingSpans VaryingSpans::of(const AlphaMask& plane, int reachX, int reachY) {
    VaryingSpans spans;
    const int w = plane.width(), h = plane.height();
    if (w <= 0 || h <= 0) {
        spans.starts_.assign(std::size_t(std::max(h, 0)) + 1, 0);  // rows without pixels vary nowhere
        return spans;
    }
    reachX = std::max(reachX, 0);
    reachY = std::max(reachY, 0);
    const int n = (w + B - 1) / B;
    // Row i of the marks stands between plane rows i - 1 and i, the rows outside reading as 0.
    const std::vector<uint8_t> zero(std::size_t(w), 0);
    std::vector<uint8_t> marks(std::size_t(n) * std::size_t(h + 1), 0), diff(std::size_t(n) * B, 0);
    auto marksAt = [&](int i) { return marks.data() + std::size_t(i) * std::size_t(n); };
    const int widen = std::min(n, (reachX + B - 1) / B);
    for (int i = 0; i <= h; ++i)
        markChanges(i == 0 ? zero.data() : plane.row(i - 1), i < h ? plane.row(i) : zero.data(), w, widen, diff.data(),
                    marksAt(i));
    // A plane row y varies where a mark row within [y - reachY + 1, y + reachY + 1] has a mark.
    const int ry = std::min(reachY, h);
    std::vector<int> count(std::size_t(n), 0);
    auto add = [&](int i, int sign) {
        if (i < 0 || i > h) return;
        const uint8_t* m = marksAt(i);
        for (int k = 0; k < n; ++k) count[std::size_t(k)] += sign * m[k];
    };
    for (int i = 1 - ry; i <= ry + 1; ++i) add(i, 1);
    for (int y = 0; y < h; ++y) {
        appendRuns(count.data(), n, w, spans.spans_, spans.area_);
        spans.starts_.push_back(uint32_t(spans.spans_.size()));
        add(y + ry + 2, 1);
        add(y - ry + 1, -1);
    }
    return spans;
}

std::vector<VaryingSpans::Span> VaryingSpans::across(int y0, int y1, int gap) const {
    std::vector<Span> all;
    for (int y = y0; y < y1; ++y) all.insert(all.end(), row(y).begin(), row(y).end());
    std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Span> joined;
    for (const Span& s : all) {
        if (!joined.empty() && s.begin <= joined.back().end + gap)
            joined.back().end = std::max(joined.back().end, s.end);
        else
            joined.push_back(s);
    }
    return joined;
}

}  // namespace rt
