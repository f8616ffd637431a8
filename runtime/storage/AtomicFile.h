#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "runtime/storage/StorageResult.h"

namespace rt {

// Writes a file under a temporary name in the target's own folder and puts it in place only on
// commit(), so a reader (or a crash) sees the old content or the new, never a part of it.
// Without a successful commit the temporary file is removed.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything has failed; error() says what.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Appends; false on failure.
    bool write(const void* data, size_t size);
    // Flushes to disk, renames over the target and flushes the folder entry.
    StorageResult<> commit();

private:
    void fail(const std::string& what);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace rt
