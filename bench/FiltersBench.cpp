#include <benchmark/benchmark.h>

#include "runtime/filters/AlphaMask.h"
#include "runtime/filters/Argb.h"
#include "runtime/filters/BoxBlur.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/filters/PixelImage.h"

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

// Filter cost does not depend on the pixel values, so each iteration works on the previous result.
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

void BM_BoxBlurAlphaQuality3(benchmark::State& state) {
    rt::PixelImage img = content();
    rt::AlphaMask mask = rt::AlphaMask::fromAlpha(img.view());
    const double box = double(state.range(0));
    for (auto _ : state) {
        rt::BoxBlur::blur(mask, box, box, 3);
        benchmark::DoNotOptimize(mask.row(kHeight / 2)[kWidth / 2]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BoxBlurAlphaQuality3)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_GlowFilter(benchmark::State& state) {
    rt::PixelImage img = content();
    rt::PixelBuffer buf = img.view();
    rt::GlowFilter glow;
    glow.quality = int(state.range(0));
    glow.inner = state.range(1) != 0;
    for (auto _ : state) {
        glow.apply(buf);
        benchmark::DoNotOptimize(img.at(kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GlowFilter)->ArgNames({"quality", "inner"})->Args({1, 0})->Args({3, 0})->Args({1, 1})->Unit(
    benchmark::kMillisecond);

}  // namespace
