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
        "              [--frames N] [--screenshot PATH] [--out PATH] [--verbose]\n";

    std::string book = "english";
    bool headless = false;
    std::string size = "desktop";
    bool landscape = false;
    uint64_t frames = 0;  // 0: until the window closes (headless: a few after the first page shows)
    std::string screenshot;
    std::string out;  // headless: where to write the first page as well; empty: nowhere
    bool verbose = false;  // the shell's and the engine's log on stderr as well

    // Nothing for an unknown option or a missing value.
    static std::optional<ReaderOptions> parse(int argc, char** argv);

    // The book folder with a trailing slash: a sample book by its short name, else the folder given.
    std::string bookFolder() const;
    // Where the engine module, its asset library and the content renderer are, with a trailing slash.
    static std::string engineFolder();
    // The log file, in the application storage folder.
    static std::string logPath();
    // A folder of the reader's own files, found from the executable: <prefix>/share/reader/<name>
    // when installed, <build>/<name> in the build tree; $variable overrides both.
    static std::string ownFolder(const char* variable, const char* name);
};

}  // namespace reader
