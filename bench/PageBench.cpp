// Page loading: one page file from its request to "LOADED_N", and the memory a long book holds
// once every page has been visited.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScannedPages.h"
#include "app/publish/BookBuilder.h"
#include "engine/control/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/control/registerEngineClasses.h"
#include "engine/transitions/PageSlide.h"
#include "engine/transitions/Transition.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ModuleLoader.h"

namespace {

namespace fs = std::filesystem;
using engine::Manager;
using engine::Page;

// A printed page: tinted paper with rows of text-like ink, so the JPEG has real detail to decode.
std::string pageJpeg(int w, int h) {
    std::vector<unsigned char> bgrx(size_t(w) * size_t(h) * 4);
    uint32_t r = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r = r * 1664525u + 1013904223u;
            const bool ink = (y / 24) % 2 == 0 && y > 100 && y < h - 100 && x > 80 && x < w - 80 && (r >> 28) < 5;
            const unsigned char v = ink ? (r >> 24) & 0x3F : 0xF0 + ((x + y) & 0x0F);
            unsigned char* p = &bgrx[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 0xFF;
        }
    std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitCompress(), tjDestroy);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.get(), bgrx.data(), w, w * 4, h, TJPF_BGRX, &jpeg, &size, TJSAMP_420, 85, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj.get()));
    std::string out(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    return out;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A book folder of `pages` copies of one page picture, data/N/p001.jpg on, with its config and
// an asset library holding the page background.
fs::path makeBook(const std::string& name, int pages, int w, int h) {
    const fs::path folder = fs::temp_directory_path() / ("reader-bench-" + name);
    fs::remove_all(folder);
    const std::string picture = pageJpeg(w, h);
    for (int i = 1; i <= pages; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "data/N/p%03d.jpg", i);
        write(folder / file, picture);
    }
    write(folder / "config.xml",
          "<config><pages>" + std::to_string(pages) + "</pages><width>" + std::to_string(w) + "</width><height>" +
              std::to_string(h) +
              "</height><firstPage>0</firstPage><transition>PageSlide</transition><pagesOffset>1</pagesOffset>"
              "<content><attr><source>file</source><pattern>p</pattern><digits>3</digits><ext>jpg</ext></attr>"
              "</content></config>");
    write(folder / "Repository.dat" / "module.xml",
          "<module version=\"1\"><symbol name=\"PageBG\"><shape><rect width=\"100\" height=\"100\" "
          "fill=\"#FFFFFF\"/></shape></symbol></module>");
    return folder;
}

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Runs the main loop (the queues advance on its clock) and the workers' posted work until `done`.
void pumpUntil(const std::function<bool()>& done) {
    auto& loop = rt::Scheduler::instance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("timed out");
        loop.waitForWork(1);
        loop.runPending();
        if (!done()) loop.advance(1);
    }
}

void freshEngine() {
    rt::Scheduler::instance().reset();
    rt::installModuleFactory();
    Page::dispose();
    Manager::resetInstance();
}

engine::PageProperties pageProperties(int no, int w, int h) {
    engine::PageProperties p;
    p.page = no;
    p.width = w;
    p.height = h;
    p.source = "file";
    p.pattern = "p";
    p.zeroPad = 3;
    p.ext = "jpg";
    p.pagesOffset = 1;
    p.pages = 1;
    return p;
}

// One page file of 1086 x 1536 (JPEG, on disk) from the page's request to its "LOADED_N":
// queueing, reading, decoding on a worker, the hand-over and the page's own arrival steps.
void BM_PageRequestToLoadedN(benchmark::State& state) {
    const fs::path book = makeBook("one", 1, 1086, 1536);
    freshEngine();
    Manager& mg = Manager::getInstance();
    mg.mobile = true;  // no preloader to look up, no fade: the load alone
    mg.param("dataPath", book.string() + "/");
    mg.addClassAsset("PageBG", rt::Value(rt::ValueFunction([](const rt::ValueArray&) {
                         return rt::Value(std::static_pointer_cast<rt::DisplayObject>(std::make_shared<rt::Sprite>()));
                     })));
    for (auto _ : state) {
        Page::dispose();
        const auto began = std::chrono::steady_clock::now();
        auto page = Page::make(pageProperties(0, 1086, 1536));
        bool arrived = false;
        page->addEventListener(Page::LOADED_N, [&arrived](rt::Event&) { arrived = true; });
        pumpUntil([&] { return arrived; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    Page::dispose();
    fs::remove_all(book);
}
BENCHMARK(BM_PageRequestToLoadedN)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// A 300-page book published as a publisher makes one: `publish book` from 300 different scans of
// 1086 x 1536 (text lines and pictures), pages kept at that size, config stored scrambled.
fs::path publishedBook(int pages) {
    const fs::path scans = fs::temp_directory_path() / "reader-bench-long-scans";
    const fs::path book = fs::temp_directory_path() / "reader-bench-long";
    bench::writeScannedPages(scans, pages, 1086, 1536);
    publish::BookBuilder::Options options;
    options.replace = true;
    options.height = 1536;
    publish::BookBuilder::build(scans, book, options);
    fs::remove_all(scans);
    return book;
}

// Every page of that book shown in turn through the engine (stored config, slide transition,
// controller, page registry); the resident memory afterwards must stay under 400 MB, where keeping
// every visited picture would take about 2 GB.
void BM_VisitEveryPageOf300(benchmark::State& state) {
    constexpr int kPages = 300;
    constexpr double kLimitMB = 400;
    const fs::path book = publishedBook(kPages);
    for (auto _ : state) {
        freshEngine();
        engine::registerEngineClasses();
        if (!engine::Transition::has("PageSlide"))
            engine::Transition::define("PageSlide", [] { return std::make_shared<engine::PageSlide>(); });
        auto stage = rt::Stage::create(1024, 768);
        auto root = rt::MovieClip::create<engine::CorvadexV2>();
        root->start(rt::ValueObject{{"basePath", std::string(READER_ENGINE_DIR) + "/"},
                                    {"dataPath", book.string() + "/"},
                                    {"width", 1024},
                                    {"height", 768}});
        stage->addChild(root);
        rt::Scheduler::instance().advance(100);
        pumpUntil([] { return Manager::getInstance().ready; });

        const size_t before = residentBytes();
        size_t peak = before;
        for (int p = 0; p < kPages; ++p) {
            root->showPage(p);
            pumpUntil([p] { return Page::madePage(p) && Page::madePage(p)->state == engine::PageCore::LoadState::Loaded; });
            peak = std::max(peak, residentBytes());
        }
        const double afterMB = double(residentBytes()) / (1 << 20);
        int holding = 0;
        for (const auto& page : Page::pages()) holding += page && page->holdsPixels();
        state.counters["rss_before_MB"] = double(before) / (1 << 20);
        state.counters["rss_after_MB"] = afterMB;
        state.counters["rss_peak_MB"] = double(peak) / (1 << 20);
        state.counters["pages_made"] = double(Page::pages().size());
        state.counters["pages_with_pixels"] = holding;
        if (afterMB >= kLimitMB) state.SkipWithError("resident memory at or above 400 MB");
        root->dispose();
        stage->removeChild(root);
        freshEngine();
    }
    fs::remove_all(book);
}
BENCHMARK(BM_VisitEveryPageOf300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
