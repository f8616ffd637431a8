// Frame costs of page turns as the reader draws them: a book made by the publishing tool, opened by
// the engine module as the reader loads it, turned page by page, every frame advanced on the
// Scheduler and drawn by a host's renderer onto a stage-sized surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/publish/BookBuilder.h"
#include "EngineOptions.h"
#include "engine/control/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/control/registerEngineClasses.h"
#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/input/InputInjector.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLRequest.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/render/Renderer.h"
#include "runtime/time/Scheduler.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDeskColour = 0xFF2B2F36;  // the reader's
constexpr int kTurnsPerDirection = 4;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string setElement(const std::string& xml, const std::string& name, const std::string& value) {
    return std::regex_replace(xml, std::regex("<" + name + ">[^<]*</" + name + ">"),
                              "<" + name + ">" + value + "</" + name + ">");
}

// The Arabic sample book at another page size, with the slide: its pages (and their double-size
// high-resolution files) are rendered by the publishing tool as for any book.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("engine-frame-bench-" + std::to_string(::getpid()));
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

fs::path makeBook(int pageW, int pageH, const std::string& transition = "PageSlide") {
    static const ScratchFolder scratch;
    const fs::path& root = scratch.path;
    const std::string name = std::to_string(pageW) + "x" + std::to_string(pageH) + "-" + transition;
    const fs::path source = root / ("source-" + name);
    const fs::path out = root / ("book-" + name);
    if (fs::exists(out / "config.dat")) return out;
    fs::create_directories(source);
    fs::copy(fs::path(READER_BOOK_SOURCES_DIR) / "arabic-geography", source,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string config = readText(source / "config.xml");
    config = setElement(config, "width", std::to_string(pageW));
    config = setElement(config, "height", std::to_string(pageH));
    config = setElement(config, "transition", transition);
    std::ofstream(source / "config.xml") << config;
    publish::BookBuilder::build(source, out, publish::BookBuilder::Options{});
    return out;
}

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

class OpenBook {
public:
    OpenBook(int stageW, int stageH, const fs::path& book)
        : stage_(rt::Stage::create(stageW, stageH)),
          target_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, stageW, stageH)),
          options_(bench::engineStartOptions(stageW, stageH, book.string() + "/")) {
        rt::Scheduler::instance().reset();
        renderer_.setBackgroundColor(kDeskColour);
        loader_->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [this](rt::Event&) {
            root_ = std::dynamic_pointer_cast<engine::CorvadexV2>(loader_->content());
            if (!root_) return;
            root_->start(options_);
            stage_->addChild(root_);
        });
        loader_->load(rt::URLRequest(std::string(READER_ENGINE_DIR) + "/Corvadex.mod"));
    }
    ~OpenBook() {
        stage_->removeChildren();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        cairo_surface_destroy(target_);
    }

    // The current page and its neighbours have their pictures and every fade has ended; drawn.
    // Frames run meanwhile, with waits for the workers that load the files; false after 10 s.
    bool settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!arrived()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            rt::Scheduler::instance().waitForWork(1);
        }
        for (int i = 0; i < 40; ++i) frame();
        return true;
    }

    // One frame as the host runs it: the clock moves one frame period, the stage is drawn unless
    // nothing changed (then false).
    bool frame() {
        auto& scheduler = rt::Scheduler::instance();
        scheduler.advance(1000 / scheduler.frameRate());
        return renderer_.render(*stage_, target_);
    }

    // frame(), its wall time in milliseconds added to `times` and, when asked, the main thread's own
    // processor time to `mainThread` and what the decoding and snapshot workers took meanwhile to `workers`.
    bool timedFrame(std::vector<double>& times, std::vector<double>* mainThread = nullptr,
                    std::vector<double>* workers = nullptr) {
        const double threadStart = cpuMs(CLOCK_THREAD_CPUTIME_ID), processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        const bool drawn = frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        if (mainThread) mainThread->push_back(thread);
        if (workers) workers->push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart - thread);
        return drawn;
    }

    // The share of the target that the last frame drew (the rest it left as it was).
    double drawnShare() const {
        double area = 0;
        for (const rt::Rectangle& r : renderer_.lastDrawn()) area += r.width * r.height;
        return area / (double(cairo_image_surface_get_width(target_)) * cairo_image_surface_get_height(target_));
    }

    engine::CorvadexV2& root() { return *root_; }
    // The curl's turns need the pages of the spreads on either side too.
    void alsoWaitFor(int before, int after) {
        before_ = before;
        after_ = after;
    }

    // Towards the book's end: leftward in this right-to-left book.
    void turn(bool forward) {
        if (forward)
            root_->nextPage();
        else
            root_->prevPage();
    }

    int currentPage() const { return root_ ? root_->currentPage() : -1; }
    const std::shared_ptr<rt::Stage>& stage() const { return stage_; }

private:
    bool arrived() const {
        if (!root_) return false;
        const int p = root_->currentPage();
        for (int n = p - before_; n <= p + after_; ++n)
            if (n >= 0 && n < kPages && !root_->getPageContent(n)) return false;
        return true;
    }

    static constexpr int kPages = 12;
    std::shared_ptr<rt::Stage> stage_;
    cairo_surface_t* target_;
    rt::Renderer renderer_;
    rt::Value options_;
    std::shared_ptr<rt::Loader> loader_ = std::make_shared<rt::Loader>();
    std::shared_ptr<engine::CorvadexV2> root_;
    int before_ = 1, after_ = 1;
};

// Slide turns through the first pages and back, every frame of each turn timed (advance and draw);
// the waits for page files and their fades between turns are not.
void slideTurns(benchmark::State& state, int stageW, int stageH, int pageW, int pageH) {
    engine::registerEngineClasses();
    rt::installModuleFactory();
    const fs::path book = makeBook(pageW, pageH);
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        OpenBook open(stageW, stageH, book);
        if (!open.settle()) {
            state.SkipWithError("the book did not show");
            break;
        }
        for (bool forward : {true, false}) {
            for (int t = 0; t < kTurnsPerDirection; ++t) {
                const int from = open.currentPage();
                open.turn(forward);
                state.ResumeTiming();
                int framesInTurn = 0;
                while (open.currentPage() == from && framesInTurn < 200) {
                    open.timedFrame(frames);
                    ++framesInTurn;
                }
                state.PauseTiming();
                open.settle();
            }
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The book at rest under a host on the wall clock, as in a window: per second of the last 3 s of a
// 4 s run, the loop's wake-ups, the frames run, the draws and the process's CPU time.
void atRest(benchmark::State& state, int stageW, int stageH, int pageW, int pageH) {
    engine::registerEngineClasses();
    rt::installModuleFactory();
    const fs::path book = makeBook(pageW, pageH);
    for (auto _ : state) {
        OpenBook open(stageW, stageH, book);
        if (!open.settle()) {
            state.SkipWithError("the book did not show");
            break;
        }
        rt::HeadlessHost host(open.stage(), rt::Host::Clock::Real);
        auto& scheduler = rt::Scheduler::instance();
        uint64_t turns = 0, frames = 0, draws = 0;
        double cpu = 0;
        scheduler.setTimeout(1000, [&] {
            turns = host.turnCount();
            frames = host.frameCount();
            draws = host.drawCount();
            cpu = cpuSeconds();
        });
        scheduler.setTimeout(4000, [&] { host.quit(); });
        host.run();
        state.counters["wakeups_per_s"] = double(host.turnCount() - turns) / 3;
        state.counters["frames_per_s"] = double(host.frameCount() - frames) / 3;
        state.counters["draws_per_s"] = double(host.drawCount() - draws) / 3;
        state.counters["cpu_percent"] = (cpuSeconds() - cpu) / 3 * 100;
    }
}

BENCHMARK_CAPTURE(atRest, Stage2048x1536_Page1024x1536, 2048, 1536, 1024, 1536)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(slideTurns, Stage2048x1536_Page1024x1536, 2048, 1536, 1024, 1536)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(slideTurns, Stage2048x1536_Page600x800, 2048, 1536, 600, 800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(slideTurns, Stage1024x768_Page1024x1536, 1024, 768, 1024, 1536)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(slideTurns, Stage1024x768_Page600x800, 1024, 768, 600, 800)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Page-curl moves on a right-to-left spread of two 1024 x 1536 pages filling a 2048 x 1536 stage:
// a scripted drag of the top-left corner across the spine and its landing, an automatic turn, and a
// go-to of five steps. Every frame of the move is timed (advance and draw); afterwards the book rests
// for two seconds, and those frames are counted apart: at rest nothing should be drawn.
enum class CurlMove { Drag, Auto, Goto };

void curlMoves(benchmark::State& state, CurlMove move) {
    engine::registerEngineClasses();
    rt::installModuleFactory();
    const fs::path book = makeBook(1024, 1536, "PageFlip");
    std::vector<double> frames, mainThread, workers, rest, shares;
    int drawnAtRest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenBook open(2048, 1536, book);
        if (!open.settle()) {
            state.SkipWithError("the book did not show");
            break;
        }
        open.root().showPage(1);
        open.alsoWaitFor(1, 5);  // the spread [1, 2], the cover before it and the two spreads after
        if (!open.settle()) {
            state.SkipWithError("the spread did not show");
            break;
        }
        rt::InputInjector input(open.stage());
        auto timed = [&](int count) {
            for (int i = 0; i < count; ++i) {
                open.timedFrame(frames, &mainThread, &workers);
                shares.push_back(open.drawnShare());
            }
        };
        state.ResumeTiming();
        switch (move) {
            case CurlMove::Drag:
                // Forwards in this right-to-left book is the left-hand corner.
                input.move(30, 30);
                input.press(30, 30);
                for (int i = 1; i <= 30; ++i) {
                    input.move(30 + 1900.0 * i / 30, 30 + 60.0 * i / 30);
                    timed(1);
                }
                input.release(1930, 90);
                timed(25);
                break;
            case CurlMove::Auto:
                open.root().nextPage();
                timed(20);
                break;
            case CurlMove::Goto:
                open.root().gotoPage(11);
                timed(30);
                break;
        }
        state.PauseTiming();
        // The landing, the layout that follows it and the spine shadow's fade-in end first.
        for (int i = 0; i < 60; ++i) open.frame();
        for (int i = 0; i < 60; ++i) {
            if (open.timedFrame(rest)) ++drawnAtRest;
        }
        if (open.currentPage() == 1) state.SkipWithError("the move did not turn the page");
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["main_median_ms"] = percentile(mainThread, 0.5);
    state.counters["main_p95_ms"] = percentile(mainThread, 0.95);
    state.counters["workers_ms_per_move"] =
        std::accumulate(workers.begin(), workers.end(), 0.0) / double(state.iterations());
    state.counters["rest_ms"] = percentile(rest, 0.5);
    state.counters["drawn_at_rest"] = double(drawnAtRest);
    state.counters["drawn_share"] = percentile(shares, 0.5);
}

BENCHMARK_CAPTURE(curlMoves, Drag, CurlMove::Drag)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(curlMoves, Auto, CurlMove::Auto)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(curlMoves, Goto, CurlMove::Goto)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
