// Our renderer's text pictures: getTLFImage of a 20-line Arabic paragraph, shaped and set right to
// left by Pango, drawn into a bitmap at twice its size. Each iteration lays the text out anew, as
// every call does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "renderer/BookRenderer.h"
#include "runtime/display/Bitmap.h"
#include "runtime/text/TextField.h"

namespace {

void arabicParagraphPicture(benchmark::State& state) {
    renderer::BookRenderer renderer;
    auto field = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.font = "Traditional Arabic";
    format.size = 24;
    format.align = rt::TextFormatAlign::Right;
    field->setDefaultTextFormat(format);
    field->setMultiline(true);
    field->setWordWrap(true);
    field->setWidth(600);
    field->setHeight(900);
    std::string text;
    for (int line = 0; line < 20; ++line)
        text += "\u062a\u0645\u062a\u062f \u0627\u0644\u0633\u0648\u0627\u062d\u0644 \u0639\u0644\u0649 "
                "\u0637\u0648\u0644 \u0627\u0644\u0628\u062d\u0631 \u0648\u062a\u0631\u062a\u0641\u0639 "
                "\u0627\u0644\u0645\u064a\u0627\u0647 \u0645\u0631\u062a\u064a\u0646 \u0641\u064a "
                "\u0627\u0644\u064a\u0648\u0645\n";
    field->setText(text);
    int lines = 0;
    for (auto _ : state) {
        auto picture = renderer.getTLFImage(field, true);
        benchmark::DoNotOptimize(picture);
        lines = field->numLines();
    }
    state.counters["lines"] = lines;
}

BENCHMARK(arabicParagraphPicture)->Unit(benchmark::kMillisecond);

}  // namespace
