// The engine's start on a sample book of the build, as the reader makes it: the asset library and
// the stored config really load (on the loader's workers), the slide lays out the first page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "EngineOptions.h"
#include "engine/control/CXAPI.h"
#include "engine/control/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/control/registerEngineClasses.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ModuleLoader.h"

namespace {

constexpr int kStageW = 1024, kStageH = 768;

// Takes the posted work (load completions) as it comes until `done` holds; false after 10 s.
bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto& scheduler = rt::Scheduler::instance();
    for (;;) {
        scheduler.runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler.waitForWork(1);
    }
}

// One iteration: a fresh engine (outside the timing) is started and added to the stage; the first
// start's 100 ms delay passes on the virtual clock; then the loads run until "READY", and with
// `untilPicture` on until the first page's picture has arrived too.
void startEngine(benchmark::State& state, const std::string& book, bool untilPicture) {
    engine::registerEngineClasses();
    rt::installModuleFactory();
    auto stage = rt::Stage::create(kStageW, kStageH);
    for (auto _ : state) {
        state.PauseTiming();
        rt::Scheduler::instance().reset();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        auto root = rt::MovieClip::create<engine::CorvadexV2>();
        bool ready = false;
        root->addEventListener(engine::CXAPI::READY, [&](rt::Event&) { ready = true; });
        const rt::Value options =
            bench::engineStartOptions(kStageW, kStageH, std::string(READER_BOOKS_DIR) + "/" + book + "/");
        state.ResumeTiming();

        root->start(options);
        stage->addChild(root);
        rt::Scheduler::instance().advance(100);
        const bool arrived = pumpUntil([&] {
            return ready && (!untilPicture || root->getPageContent(root->currentPage()) != nullptr);
        });

        state.PauseTiming();
        stage->removeChild(root);
        state.ResumeTiming();
        if (!arrived) {
            state.SkipWithError("the engine did not get ready on the book");
            break;
        }
    }
    engine::Page::dispose();
    engine::Manager::resetInstance();
}

BENCHMARK_CAPTURE(startEngine, ToReady_english, std::string("english-coast"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startEngine, ToReady_arabic, std::string("arabic-geography"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startEngine, ToFirstPicture_english, std::string("english-coast"), true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
