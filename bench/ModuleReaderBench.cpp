// module.xml with many errors: what the main thread spends before the reader gives up.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/modules/ModuleReader.h"

namespace {

// A manifest of `errors` unknown elements, one a line, inside one symbol.
std::string manyErrors(int errors) {
    std::string xml = "<module>\n<symbol name=\"A\">\n";
    for (int i = 0; i < errors; ++i) xml += "<bogus/>\n";
    return xml + "</symbol>\n</module>\n";
}

void BM_ModuleWithManyErrors(benchmark::State& state) {
    const std::string xml = manyErrors(int(state.range(0)));
    for (auto _ : state) {
        rt::ModuleReadResult read = rt::ModuleReader::read(xml, "m/module.xml");
        benchmark::DoNotOptimize(read.errors.data());
    }
    state.SetLabel(std::to_string(xml.size()) + " bytes");
}
BENCHMARK(BM_ModuleWithManyErrors)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
