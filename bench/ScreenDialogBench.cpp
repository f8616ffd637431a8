// Frame cost of the reader's screen while a message prompt grows in over a turning page: the shell is
// started by its real start-up chain on a sample book, the page is turned with the arrow key's call and
// a prompt is shown in the same frame, and every frame of the prompt's 0.3 s entrance (the Scheduler
// advanced by one frame period, then the whole stage drawn onto a stage-sized surface) is timed.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Manager.h"
#include "engine/control/CorvadexV2.h"
#include "engine/page/Page.h"
#include "runtime/device/RecordingDevice.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/render/Renderer.h"
#include "runtime/storage/SharedObject.h"
#include "runtime/time/Scheduler.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/layout/v2shared/containers/Dialog.h"
#include "shell/layout/v2shared/containers/DialogPrompt.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDeskColour = 0xFF2B2F36;  // the reader's
constexpr int kRounds = 6;
constexpr int kPages = 12;  // the Arabic sample's

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

std::string folder(const char* path) {
    std::string f = path;
    return f.back() == '/' ? f : f + "/";
}

// The reader's host options for a sample book: the shared modules come from the build's engine folder.
rt::Value hostOptions(const std::string& book) {
    const std::string modules = folder(READER_ENGINE_DIR);
    auto redirect = rt::ValueFunction([modules](const rt::ValueArray& args) {
        const std::string kind = args.at(0).toString();
        if (kind == "corvadex" || kind == "contentRenderer" || kind == "repository") {
            const rt::Value& request = args.at(1);
            request.set("url", modules + fs::path(request.get("url").toString()).filename().string());
        }
        return rt::Value();
    });
    return rt::ValueObject{{"basePath", book},
                           {"dataPath", book},
                           {"hooksClass", rt::ValueObject{{"loadAssetHook", redirect}, {"loadCXAssetHook", redirect}}}};
}

class OpenReader {
public:
    OpenReader(int stageW, int stageH, const std::string& book)
        : stage_(rt::Stage::create(stageW, stageH)), target_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, stageW, stageH)) {
        storage_ = fs::temp_directory_path() / ("screen-bench-" + std::to_string(::getpid()));
        fs::create_directories(storage_);
        setenv("READER_STORAGE_DIR", storage_.c_str(), 1);
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        rt::SharedObject::resetForTests();
        rt::Device::setInstance(std::make_shared<rt::RecordingDevice>());
        renderer_.setBackgroundColor(kDeskColour);
        root_ = shell::CalvenorMobileV2::create(stage_, hostOptions(book));
    }
    ~OpenReader() {
        shell::Manager::resetInstance();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        rt::Device::setInstance(nullptr);
        cairo_surface_destroy(target_);
        std::error_code ignored;
        fs::remove_all(storage_, ignored);
    }

    // Frames (with waits for the loading workers) until `done`, at most 20 s; false on time-out.
    template <class F>
    bool runUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            rt::Scheduler::instance().waitForWork(1);
        }
        return true;
    }
    // The chain is through and the pages around the current one have their pictures; drawn.
    bool settle() {
        auto& mg = shell::Manager::getInstance();
        const bool ok = runUntil([&] {
            if (mg.chainState() != shell::Manager::ChainState::Ready || !mg.cx || !mg.cx->navigationEnabled()) return false;
            const int p = mg.cx->currentPage();
            for (int n : {p - 1, p, p + 1})
                if (n >= 0 && n < kPages && !mg.cx->getPageContent(n)) return false;
            return true;
        });
        for (int i = 0; i < 30; ++i) frame();
        return ok;
    }
    void frame() {
        auto& scheduler = rt::Scheduler::instance();
        scheduler.advance(1000 / scheduler.frameRate());
        renderer_.render(*stage_, target_);
    }

private:
    std::shared_ptr<rt::Stage> stage_;
    cairo_surface_t* target_;
    rt::Renderer renderer_;
    fs::path storage_;
    std::shared_ptr<shell::CalvenorMobileV2> root_;
};

// The same frames with and without the prompt, so that its own share shows.
void turnFrames(benchmark::State& state, int stageW, int stageH, bool withDialog) {
    const std::string book = folder(READER_BOOKS_DIR) + "arabic-geography/";
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        OpenReader reader(stageW, stageH, book);
        if (!reader.settle()) {
            state.SkipWithError("the book did not show");
            break;
        }
        auto& mg = shell::Manager::getInstance();
        for (int round = 0; round < kRounds; ++round) {
            // Forward, then back, so the book stays near its start.
            if (round % 2 == 0)
                mg.cx->nextPage();
            else
                mg.cx->prevPage();
            auto prompt = withDialog ? shell::DialogPrompt::show("Are you sure you want to exit?") : nullptr;
            state.ResumeTiming();
            // The prompt's entrance: 0.3 s, nine or ten frames.
            for (int f = 0; f < 10 && !(prompt && prompt->shown()); ++f) {
                const auto start = std::chrono::steady_clock::now();
                reader.frame();
                frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            state.PauseTiming();
            if (prompt) prompt->hideDialog();
            reader.settle();
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
}

void dialogOverTurningPage(benchmark::State& state, int stageW, int stageH) { turnFrames(state, stageW, stageH, true); }
void turningPageAlone(benchmark::State& state, int stageW, int stageH) { turnFrames(state, stageW, stageH, false); }

BENCHMARK_CAPTURE(dialogOverTurningPage, Stage2048x1536, 2048, 1536)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(turningPageAlone, Stage2048x1536, 2048, 1536)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(dialogOverTurningPage, Stage1024x768, 1024, 768)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(turningPageAlone, Stage1024x768, 1024, 768)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
