/*
 * Keeps the target's old content until new output is complete. The constructor picks a staging
 * name, the caller writes there, and commit() swaps it in by renames. Without a successful commit
 * the destructor deletes the staging path, so commit() must come after the last write.
 */
#include "app/publish/StagedOutput.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace publish {

namespace fs = std::filesystem;

namespace {

bool isEmptyFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && fs::is_empty(p, ec);
}

}  // namespace

StagedOutput::StagedOutput(fs::path target, bool replace) : target_(std::move(target)) {
    if (target_.filename().empty()) target_ = target_.parent_path();  // "out/" is "out"
    if (fs::exists(target_) && !isEmptyFolder(target_) && !replace)
        throw std::runtime_error(target_.string() + ": already exists; --force replaces it");
    if (target_.has_parent_path()) fs::create_directories(target_.parent_path());
    staging_ = besideTarget("new");
}

StagedOutput::~StagedOutput() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
}

fs::path StagedOutput::besideTarget(const char* role) const {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string tag = std::to_string(random() % 1000000000);
    // Sharing the target's parent folder keeps the renames within one directory: "out/book.mod"
    // may stage as "out/.book-new-123.mod".
    return target_.parent_path() /
           ("." + target_.stem().string() + "-" + role + "-" + tag + target_.extension().string());
}

void StagedOutput::commit() {
    if (!fs::exists(staging_)) throw std::runtime_error(target_.string() + ": nothing was written");
    const fs::path old = besideTarget("old");
    const bool hadOld = fs::exists(target_);
    if (hadOld) fs::rename(target_, old);
    try {
        fs::rename(staging_, target_);
    } catch (...) {
        // The old output goes back under its own name before the error travels on; committed_ is
        // still false, so the destructor clears the staging path.
        if (hadOld) fs::rename(old, target_);
        throw;
    }
    committed_ = true;
    // The new output is already in place, so a failure to delete the old one does not fail the
    // commit.
    std::error_code ignored;
    if (hadOld) fs::remove_all(old, ignored);
}

}  // namespace publish
