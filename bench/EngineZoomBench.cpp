// The cost of a frame while a page window zooms in on the desktop: the English sample book in a
// 2048 x 1536 frame, the zoom box's region of page 3 enlarged to scale 4 with its blur and its
// growing glow, each frame advanced on the Scheduler and drawn by a host's renderer.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "EngineOptions.h"
#include "engine/Manager.h"
#include "engine/control/CorvadexV2.h"
#include "engine/control/registerEngineClasses.h"
#include "engine/page/Page.h"
#include "engine/page/PageZoom.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/render/Renderer.h"
#include "runtime/time/Scheduler.h"

namespace {

// Brings the engine to page 3, then repeatedly zooms in, timing each frame by itself, and closes
// the zoom again with the benchmark's timer paused. One clock drives everything: each frame
// advances the shared Scheduler and then renders the stage into the same cairo surface. The
// reported time is that of a whole zoom-in, while the counters give the cost of single frames.
constexpr int kW = 2048, kH = 1536;

void zoomInFrames(benchmark::State& state) {
    engine::registerEngineClasses();
    rt::installModuleFactory();
    auto& clock = rt::Scheduler::instance();
    clock.reset();
    auto stage = rt::Stage::create(kW, kH);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    rt::Renderer renderer;
    auto root = rt::MovieClip::create<engine::CorvadexV2>();
    root->start(bench::engineStartOptions(kW, kH, std::string(READER_BOOKS_DIR) + "/english-coast/"));
    stage->addChild(root);
    const auto frame = [&] {
        clock.advance(1000 / clock.frameRate());
        renderer.render(*stage, target);
    };
    // Keeps drawing frames while it waits, up to 10 s of real time. The condition is asked once
    // more at the end, so one met by the last frame still counts.
    const auto until = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame();
            clock.waitForWork(1);
        }
        return done();
    };
    if (!until([&] { return root->ready(); })) {
        state.SkipWithError("the engine did not start");
        return;
    }
    root->showPage(3);
    if (!until([&] { return root->getPageContent(3) != nullptr; })) {
        state.SkipWithError("page 3 did not load");
        return;
    }
    // These frames run before the timed loop, so their cost stays out of the samples.
    for (int i = 0; i < 40; ++i) frame();
    // At factor 4 the 400 x 250 window covers 1600 x 1000, which fits in the 2048 x 1536 frame.
    const rt::Value window = rt::ValueObject{
        {"window", rt::ValueObject{{"x", 100}, {"y", 470}, {"width", 400}, {"height", 250}}}, {"factor", 4}};
    // Filled across all iterations, so the median and the 95th percentile pool every zoom.
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        root->zoom(3, window);
        auto region = engine::PageZoom::currentRegion();
        state.ResumeTiming();
        // Without a region no frame is sampled. The cap of 100000 counts the samples of all
        // iterations together and ends a zoom that never reaches Scaled.
        while (region && region->pz->state != engine::PageZoom::State::Scaled && frames.size() < 100000) {
            const auto start = std::chrono::steady_clock::now();
            frame();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        root->closeZoom();
        until([] { return engine::PageZoom::currentRegion() == nullptr; });
        for (int i = 0; i < 30; ++i) frame();
        state.ResumeTiming();
    }
    // The percentiles are read by index and need sorted samples: with 200 frames the median is
    // frames[100] and p95 is frames[190].
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["p95_ms"] = frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
    stage->removeChildren();
    engine::Page::dispose();
    engine::Manager::resetInstance();
    cairo_surface_destroy(target);
}

BENCHMARK(zoomInFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
