#include "app/reader/ReaderOptions.h"

#include <cstdlib>
#include <string_view>

namespace reader {

namespace {

// The build's folders, unless the environment moves them.
std::string folderFrom(const char* variable, const char* built) {
    const char* env = std::getenv(variable);
    std::string folder = env && *env ? env : built;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::optional<ReaderOptions> ReaderOptions::parse(int argc, char** argv) {
    ReaderOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--landscape") {
            o.landscape = true;
        } else if (arg == "--book" && hasValue) {
            o.book = argv[++i];
        } else if (arg == "--size" && hasValue) {
            o.size = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            char* end = nullptr;
            const long long n = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || n < 1) return std::nullopt;
            o.frames = uint64_t(n);
        } else if (arg == "--screenshot" && hasValue) {
            o.screenshot = argv[++i];
        } else if (arg == "--out" && hasValue) {
            o.out = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (o.book.empty()) return std::nullopt;
    return o;
}

std::string ReaderOptions::bookFolder() const {
    const std::string samples = folderFrom("READER_BOOKS_DIR", READER_BOOKS_DIR);
    if (book == "english") return samples + "english-coast/";
    if (book == "arabic") return samples + "arabic-geography/";
    return book.back() == '/' ? book : book + "/";
}

std::string ReaderOptions::engineFolder() { return folderFrom("READER_ENGINE_DIR", READER_ENGINE_DIR); }

}  // namespace reader
