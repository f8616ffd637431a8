#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "app/publish/Arguments.h"
#include "app/publish/Command.h"
#include "app/publish/PageRaster.h"

namespace publish {

namespace fs = std::filesystem;

int runThumbs(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {"height"});
    const int height = a.wholeNumber("height", 120, 2048);
    std::vector<fs::path> pages;
    for (const fs::directory_entry& e : fs::directory_iterator(a.at(0)))
        if (e.is_regular_file()) pages.push_back(e.path());
    if (pages.empty()) throw std::runtime_error(a.at(0) + ": no page files");
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
        const fs::path thumb = fs::path(a.at(1)) / page.filename().replace_extension(".png");
        PageRaster::write(*PageRaster::scaledToHeight(*PageRaster::read(page), height), thumb);
    }
    std::cout << a.at(1) << ": " << pages.size() << " thumbnails " << height << " pixels high\n";
    return 0;
}

}  // namespace publish
