#pragma once

// Page pictures as a scanner gives them, for the benchmarks that publish and read books: tinted
// paper, a running head, lines of text set in the reader's fonts and, on every other page, a
// picture whose colours and place change with the page, so that no two pages are alike.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/publish/PageRaster.h"
#include "runtime/display/BitmapData.h"

namespace bench {

inline std::string scannedPageSvg(int page, int width, int height) {
    static const char* const kWords[] = {"the",   "harbour", "light",  "of",    "tide",  "stone", "and",
                                         "keeper", "evening", "boats", "wind",  "under", "salt",  "a",
                                         "shore",  "ropes",   "north", "gulls", "quiet", "lamp",  "with"};
    uint32_t r = 2654435761u * uint32_t(page + 1);
    const auto next = [&r] { return r = r * 1664525u + 1013904223u; };
    const int margin = width / 12, lineStep = height / 48;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"#f7f3e9\"/>"
                      "<g font-family=\"Times New Roman\" fill=\"#2b2b2b\" font-size=\"" +
                      std::to_string(lineStep * 7 / 10) + "\">";
    svg += "<text x=\"" + std::to_string(margin) + "\" y=\"" + std::to_string(margin) + "\" font-size=\"" +
           std::to_string(lineStep) + "\">Chapter " + std::to_string(page / 12 + 1) + ", page " +
           std::to_string(page + 1) + "</text>";
    int y = margin + 2 * lineStep;
    if (page % 2 == 0) {  // a picture over a third of the page
        const int top = y, h = height / 3, hue = int(next() % 360);
        char sky[64], hill[64];
        std::snprintf(sky, sizeof sky, "hsl(%d,55%%,70%%)", hue);
        std::snprintf(hill, sizeof hill, "hsl(%d,45%%,35%%)", (hue + 120) % 360);
        svg += "<defs><linearGradient id=\"sky\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + std::string(sky) +
               "\"/><stop offset=\"1\" stop-color=\"#fff\"/></linearGradient></defs>";
        svg += "<rect x=\"" + std::to_string(margin) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
               std::to_string(width - 2 * margin) + "\" height=\"" + std::to_string(h) + "\" fill=\"url(#sky)\"/>";
        svg += "<circle cx=\"" + std::to_string(margin + int(next() % unsigned(width - 2 * margin))) + "\" cy=\"" +
               std::to_string(top + h / 4) + "\" r=\"" + std::to_string(h / 8) + "\" fill=\"#ffd54f\"/>";
        svg += "<path d=\"M" + std::to_string(margin) + " " + std::to_string(top + h) + " Q " +
               std::to_string(width / 3) + " " + std::to_string(top + h / 3 + int(next() % unsigned(h / 3))) + " " +
               std::to_string(width / 2) + " " + std::to_string(top + 2 * h / 3) + " T " +
               std::to_string(width - margin) + " " + std::to_string(top + h / 2) + " V " +
               std::to_string(top + h) + " Z\" fill=\"" + hill + "\"/>";
        y = top + h + 2 * lineStep;
    }
    for (; y < height - margin; y += lineStep) {
        std::string line;
        while (line.size() < 70) line += std::string(kWords[next() % std::size(kWords)]) + " ";
        svg += "<text x=\"" + std::to_string(margin) + "\" y=\"" + std::to_string(y) + "\">" + line + "</text>";
    }
    return svg + "</g></svg>";
}

// `pages` scans of width x height as JPEG files scan-1.jpg, scan-2.jpg, ... in a new `folder`.
inline void writeScannedPages(const std::filesystem::path& folder, int pages, int width, int height) {
    std::filesystem::remove_all(folder);
    for (int i = 0; i < pages; ++i)
        publish::PageRaster::write(*publish::PageRaster::renderSvg(scannedPageSvg(i, width, height), width, height),
                                   folder / ("scan-" + std::to_string(i + 1) + ".jpg"));
}

}  // namespace bench
