/*
 * Turns the arguments into options and works out where the reader's folders and log lie. Parsing
 * checks form alone: the size text and the book folder's existence are left to the caller. Folders
 * come back with a slash at the end, since file names are appended to them by plain concatenation.
 */
#include "app/reader/ReaderOptions.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "runtime/storage/AppStorage.h"

namespace reader {

namespace {

namespace fs = std::filesystem;

std::string withSlash(std::string folder) {
    // An empty name stays empty; a slash alone would mean the file system's root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

fs::path executableFolder() {
    std::error_code failed;
    fs::path exe = fs::read_symlink("/proc/self/exe", failed);
    return failed ? fs::current_path() : exe.parent_path();
}

}  // namespace

std::optional<ReaderOptions> ReaderOptions::parse(int argc, char** argv) {
    ReaderOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--headless") {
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
            // Text after the digits, as in "12x", and counts below 1 are refused, so 0 arises only
            // from the default.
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
    // A book is set by default, so this catches an explicit empty value; bookFolder() calls back()
    // on the string, which needs a character.
    if (o.book.empty()) return std::nullopt;
    return o;
}

std::string ReaderOptions::bookFolder() const {
    const std::string samples = ownFolder("READER_BOOKS_DIR", "books");
    if (book == "english") return samples + "english-coast/";
    if (book == "arabic") return samples + "arabic-geography/";
    return book.back() == '/' ? book : book + "/";
}

std::string ReaderOptions::engineFolder() { return ownFolder("READER_ENGINE_DIR", "engine"); }

std::string ReaderOptions::logPath() { return (rt::AppStorage::root() / "reader.log").string(); }

std::string ReaderOptions::ownFolder(const char* variable, const char* name) {
    if (const char* env = std::getenv(variable); env && *env) return withSlash(env);
    const fs::path exe = executableFolder();
    // An executable in /opt/r/bin tries /opt/r/share/reader/books, then /opt/r/books. If neither
    // is a folder, the installed path is returned all the same.
    const fs::path installed = exe.parent_path() / "share" / "reader" / name;
    for (const fs::path& candidate : {installed, exe.parent_path() / name})
        if (fs::is_directory(candidate)) return withSlash(fs::weakly_canonical(candidate).string());
    return withSlash(installed.string());
}

}  // namespace reader
