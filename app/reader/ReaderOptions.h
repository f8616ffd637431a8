#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace reader {

// The reader's command line.
struct ReaderOptions {
    static constexpr const char* kUsage =
        "usage: reader [--book english|arabic|FOLDER] [--headless]\n"
        "              [--size phone|tablet|tablet-small|desktop|WxH] [--landscape]\n"
        "              [--frames N] [--screenshot PATH] [--out PATH]\n";

    std::string book = "english";
    bool headless = false;
    std::string size = "desktop";
    bool landscape = false;
    uint64_t frames = 0;  // 0: until the window closes (headless: a few after the first page shows)
    std::string screenshot;
    std::string out = "out/reader.png";

    // Nothing for an unknown option or a missing value.
    static std::optional<ReaderOptions> parse(int argc, char** argv);

    // The book folder with a trailing slash: a sample book by its short name, else the folder given.
    std::string bookFolder() const;
    // Where the engine module and its asset library are, with a trailing slash.
    static std::string engineFolder();
};

}  // namespace reader
