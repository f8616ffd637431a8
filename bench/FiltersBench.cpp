#include <benchmark/benchmark.h>

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/Argb.h"
#include "runtime/filters/BevelFilter.h"
#include "runtime/filters/BoxBlur.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/filters/PixelImage.h"
#include "runtime/paint/AffineSampler.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// Premultiplied content with soft and hard edges: an opaque block and a translucent band.
rt::PixelImage content() {
    rt::PixelImage img(kWidth, kHeight);
    for (int y = 100; y < kHeight - 100; ++y)
        for (int x = 100; x < kWidth - 100; ++x) {
            const uint32_t a = x < kWidth / 2 ? 255 : uint32_t(x * 255 / kWidth);
            img.at(x, y) = rt::Argb::premultiply(0x3080C0, a);
        }
    return img;
}

// The pixel blur's cost does not depend on the pixel values, so each iteration works on the previous result.
void BM_BoxBlurArgbQuality3(benchmark::State& state) {
    rt::PixelImage img = content();
    rt::PixelBuffer buf = img.view();
    const double box = double(state.range(0));
    for (auto _ : state) {
        rt::BoxBlur::blur(buf, box, box, 3);
        benchmark::DoNotOptimize(img.at(kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BoxBlurArgbQuality3)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The alpha plane's blur costs what its varying parts cost, so each iteration starts from the source.
void BM_BoxBlurAlphaQuality3(benchmark::State& state) {
    rt::PixelImage img = content();
    const rt::AlphaMask source = rt::AlphaMask::fromAlpha(img.view());
    rt::AlphaMask mask = source;
    const double box = double(state.range(0));
    for (auto _ : state) {
        mask = source;
        rt::BoxBlur::blur(mask, box, box, 3);
        benchmark::DoNotOptimize(mask.row(kHeight / 2)[kWidth / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BoxBlurAlphaQuality3)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_GlowFilter(benchmark::State& state) {
    rt::PixelImage source = content();
    rt::PixelImage img = source;
    rt::PixelBuffer buf = img.view();
    rt::GlowFilter glow;
    glow.quality = int(state.range(0));
    glow.inner = state.range(1) != 0;
    for (auto _ : state) {
        std::memcpy(&img.at(0, 0), &source.at(0, 0), size_t(kWidth) * kHeight * 4);
        // A copy keeps no coverage from the previous iteration.
        rt::GlowFilter(glow).apply(buf);
        benchmark::DoNotOptimize(img.at(kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GlowFilter)->ArgNames({"quality", "inner"})->Args({1, 0})->Args({3, 0})->Args({1, 1})->Unit(
    benchmark::kMillisecond);

// The pages' sharpen on an opaque picture at page size, and a plain copy of the same pixels to hold
// it against: nine taps cost about as much as copying the picture that many times.
rt::PixelImage printedPage(int w, int h) {
    rt::PixelImage img(w, h);
    uint32_t r = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r = r * 1664525u + 1013904223u;
            const uint32_t v = (y / 24) % 2 == 0 && (r >> 28) < 5 ? (r >> 24) & 0x3F : 0xF0 + ((x + y) & 0x0F);
            img.at(x, y) = 0xFF000000 | v << 16 | v << 8 | v;
        }
    return img;
}

void BM_PageSharpen(benchmark::State& state) {
    rt::PixelImage img = printedPage(1024, 1536);
    rt::PixelBuffer buf = img.view();
    rt::ConvolutionFilter sharpen;
    sharpen.matrixX = sharpen.matrixY = 3;
    sharpen.matrix.assign(9, -0.04);
    sharpen.matrix[4] = 1.32;
    for (auto _ : state) {
        sharpen.apply(buf);
        benchmark::DoNotOptimize(img.at(512, 768));
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1536);
}
BENCHMARK(BM_PageSharpen)->Unit(benchmark::kMillisecond);

void BM_PageCopy(benchmark::State& state) {
    rt::PixelImage from = printedPage(1024, 1536), to(1024, 1536);
    for (auto _ : state) {
        std::memcpy(&to.at(0, 0), &from.at(0, 0), size_t(1024) * 1536 * 4);
        benchmark::DoNotOptimize(to.at(512, 768));
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1536);
}
BENCHMARK(BM_PageCopy)->Unit(benchmark::kMillisecond);

// The curl's flap: an opaque 1024 x 1536 page turned by the first argument in degrees (20 as the
// curl draws it, 0 for upright at a fractional offset) and smoothed, resampled one device row at a
// time over its bounding box, as the clip polygon asks for each row's covered run. The second
// argument is how many such pages are turned in turn: with one, the page stays in the cache from one
// iteration to the next; eight (48 MB) are more than the cache holds, so every texel row comes from
// memory as in the reader, where the frame's other pictures push the page out.
void BM_FlapResample(benchmark::State& state) {
    const rt::PixelImage printed = printedPage(1024, 1536);
    std::vector<rt::PixelImage> pages(size_t(state.range(1)), printed);
    std::vector<cairo_surface_t*> surfaces;
    for (rt::PixelImage& page : pages)
        surfaces.push_back(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&page.at(0, 0)),
                                                               CAIRO_FORMAT_RGB24, 1024, 1536, 1024 * 4));
    const double turn = double(state.range(0)) * M_PI / 180;
    const rt::Matrix toDevice = rt::Matrix::createBox(1, 1, turn, 1240.25, -180.5);
    const int width = int(std::ceil(1024 * std::cos(turn) + 1536 * std::sin(turn))) + 2;
    const int height = int(std::ceil(1024 * std::sin(turn) + 1536 * std::cos(turn))) + 2;
    const int left = int(std::floor(1240.25 - 1536 * std::sin(turn))) - 1;
    std::vector<uint32_t> row(size_t(width), 0);
    size_t next = 0;
    for (auto _ : state) {
        cairo_surface_t* surface = surfaces[next++ % surfaces.size()];
        for (int y = 0; y < height; ++y) {
            rt::PixelBuffer out{row.data(), width, 1, width * 4};
            rt::AffineSampler::sample(surface, toDevice, left, y - 181, out, true);
        }
        benchmark::DoNotOptimize(row[size_t(width / 2)]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
    for (cairo_surface_t* surface : surfaces) cairo_surface_destroy(surface);
}
BENCHMARK(BM_FlapResample)->Args({20, 1})->Args({0, 1})->Args({20, 8})->Args({0, 8})->Unit(benchmark::kMillisecond);

// The hard pages' settings.
rt::BevelFilter hardPageBevel() {
    rt::BevelFilter bevel;
    bevel.distance = 2;
    bevel.highlightAlpha = bevel.shadowAlpha = 0.2;
    bevel.strength = 0.6;
    bevel.angle = 135;
    return bevel;
}

// A hard page's bevel while its picture fades in: each iteration copies in the page at one of two
// brightnesses (the same alpha) and filters it, with a new filter or with one kept across iterations.
void BM_PageBevel(benchmark::State& state) {
    rt::PixelImage light = printedPage(1024, 1536);
    rt::PixelImage dark = light, page(1024, 1536);
    for (int y = 0; y < 1536; ++y)
        for (int x = 0; x < 1024; ++x) dark.at(x, y) = 0xFF000000 | (light.at(x, y) >> 1 & 0x7F7F7F);
    rt::BevelFilter bevel = hardPageBevel();
    const bool kept = state.range(0) != 0;
    rt::PixelBuffer buf = page.view();
    int64_t n = 0;
    for (auto _ : state) {
        rt::PixelImage& from = n++ % 2 ? dark : light;
        std::memcpy(&page.at(0, 0), &from.at(0, 0), size_t(1024) * 1536 * 4);
        if (kept)
            bevel.apply(buf);
        else
            rt::BevelFilter(bevel).apply(buf);
        benchmark::DoNotOptimize(page.at(0, 768));
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1536);
}
BENCHMARK(BM_PageBevel)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A hard page in the middle of its turn: the opaque page shrunk in x to the argument in percent, its
// side edges antialiased, in a buffer of its device bounds. Its edges move every frame, so one kept
// filter gets a new alpha each iteration (two edge positions in turn) and bevels it afresh.
void BM_TurnedHardPageBevel(benchmark::State& state) {
    const double pageWidth = 1024 * double(state.range(0)) / 100;
    const int width = int(std::ceil(pageWidth)) + 1;
    const rt::PixelImage paper = printedPage(width, 1536);
    rt::PixelImage frames[2] = {paper, paper};
    for (int f = 0; f < 2; ++f) {
        const double left = f == 0 ? 0.3 : 0.55, right = left + pageWidth;
        for (int x = 0; x < width; ++x) {
            const double covered = std::clamp(std::min(x + 1.0, right) - std::max(double(x), left), 0.0, 1.0);
            const auto a = uint32_t(std::lround(covered * 255));
            for (int y = 0; y < 1536; ++y) {
                const uint32_t p = paper.at(x, y);
                frames[f].at(x, y) = rt::Argb::pack(a, rt::Argb::div255(rt::Argb::red(p) * a),
                                                    rt::Argb::div255(rt::Argb::green(p) * a),
                                                    rt::Argb::div255(rt::Argb::blue(p) * a));
            }
        }
    }
    rt::PixelImage page(width, 1536);
    rt::PixelBuffer buf = page.view();
    rt::BevelFilter bevel = hardPageBevel();
    int64_t n = 0;
    for (auto _ : state) {
        std::memcpy(&page.at(0, 0), &frames[n++ % 2].at(0, 0), size_t(width) * 1536 * 4);
        bevel.apply(buf);
        benchmark::DoNotOptimize(page.at(0, 768));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(width) * 1536);
}
BENCHMARK(BM_TurnedHardPageBevel)->ArgName("percent")->Arg(70)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace
