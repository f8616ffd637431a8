#pragma once

#include <filesystem>

namespace publish {

// An output file or folder written beside its place and renamed into it only when complete, so
// that a failure leaves what was there before. An existing output (other than an empty folder)
// is refused unless it may be replaced.
class StagedOutput {
public:
    // Throws std::runtime_error when `target` exists and `replace` is false.
    StagedOutput(std::filesystem::path target, bool replace);
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where to write: beside the target, with its extension. Nothing exists there yet.
    const std::filesystem::path& path() const { return staging_; }
    // Puts what was written in the target's place, then removes the old output.
    void commit();

private:
    std::filesystem::path besideTarget(const char* role) const;

    std::filesystem::path target_, staging_;
    bool committed_ = false;
};

}  // namespace publish
