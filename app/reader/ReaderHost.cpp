/*
 * Builds the option object through which the shell calls back into the reader, and answers those
 * calls. Both load hooks share one closure, which rewrites the request's url for three module
 * kinds and leaves other requests alone. The closures hold a bare pointer to the host, so it must
 * outlive whatever keeps the options.
 */
#include "app/reader/ReaderHost.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace reader {

namespace {

rt::Value arg(const rt::ValueArray& args, size_t i) { return i < args.size() ? args[i] : rt::Value(); }

bool sharedModule(std::string_view kind) { return kind == "corvadex" || kind == "contentRenderer" || kind == "repository"; }

}  // namespace

ReaderHost::ReaderHost(std::string bookFolder, std::string modulesFolder, const std::string& logPath, bool verbose)
    : book_(std::move(bookFolder)), modules_(std::move(modulesFolder)), verbose_(verbose) {
    std::error_code ignored;
    // A folder that cannot be made raises no exception here; the failed open below reports it, and
    // the reader goes on without a file.
    std::filesystem::create_directories(std::filesystem::path(logPath).parent_path(), ignored);
    logFile_.open(logPath, std::ios::trunc);
    if (!logFile_) std::fprintf(stderr, "reader: cannot write the log %s\n", logPath.c_str());
}

rt::Value ReaderHost::startOptions() {
    // The shell reports its own loads as "loadAsset" and the engine's as "loadCXAsset".
    auto redirecting = [this](const rt::ValueArray& args) {
        if (sharedModule(arg(args, 0).toString())) redirect(arg(args, 1));
        return rt::Value();
    };
    return rt::ValueObject{
        {"basePath", book_},
        {"dataPath", book_},
        {"log", rt::ValueFunction([this](const rt::ValueArray& args) {
             log(arg(args, 0).toString());
             return rt::Value();
         })},
        {"hooksClass", rt::ValueObject{{"loadAssetHook", rt::ValueFunction(redirecting)},
                                       {"loadCXAssetHook", rt::ValueFunction(redirecting)}}},
    };
}

void ReaderHost::redirect(const rt::Value& request) const {
    const std::string url = request.get("url").toString();
    // Just the last path component survives: with the modules folder "/m/", "a/b/X.mod" becomes
    // "/m/X.mod". The plain concatenation relies on the trailing slash.
    request.set("url", modules_ + std::filesystem::path(url).filename().string());
}

void ReaderHost::log(const std::string& line) {
    if (logFile_) logFile_ << line << '\n' << std::flush;
    // A failure the reader's book caused is shown whatever the verbosity; the rest only when asked.
    if (verbose_ || line.rfind("ERROR: ", 0) == 0) std::fprintf(stderr, "shell: %s\n", line.c_str());
}

}  // namespace reader
