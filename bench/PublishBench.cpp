// Publishing: a book folder made with `publish book` from a folder of scanned pages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/publish/BookBuilder.h"
#include "ScannedPages.h"

namespace {

namespace fs = std::filesystem;

// 300 scans of 1086 x 1536 (JPEG, text and pictures, each page different) to a whole book folder:
// each scan read and decoded, fitted to 724 x 1024 for data/N and kept at 1086 x 1536 for data/L,
// both encoded as JPEG, a PNG thumbnail, the config checked against the files and scrambled.
void BM_PublishBookOf300Scans(benchmark::State& state) {
    constexpr int kPages = 300;
    const fs::path scans = fs::temp_directory_path() / "reader-bench-scans";
    const fs::path book = fs::temp_directory_path() / "reader-bench-published";
    bench::writeScannedPages(scans, kPages, 1086, 1536);
    publish::BookBuilder::Options options;
    options.replace = true;
    double seconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        publish::BookBuilder::build(scans, book, options);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);
    }
    state.counters["seconds_per_page"] = seconds / kPages;
    fs::remove_all(scans);
    fs::remove_all(book);
}
BENCHMARK(BM_PublishBookOf300Scans)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
