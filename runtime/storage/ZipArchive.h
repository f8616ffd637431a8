#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/StorageResult.h"

struct zip;

namespace rt {

struct ZipEntry {
    std::string name;
    uint64_t size = 0;            // uncompressed, as the archive claims
    uint64_t compressedSize = 0;
    bool isDirectory = false;
    bool isLink = false;          // a Unix symbolic link (external attributes)
};

struct ZipLimits {
    uint64_t maxEntries = 10000;
    uint64_t maxTotalBytes = uint64_t{2} << 30;
    uint64_t maxEntryBytes = uint64_t{512} << 20;
};

struct ZipSkipped {
    std::string name;
    std::string reason;
};

struct ZipExtractResult {
    size_t filesWritten = 0;
    size_t directories = 0;  // directory entries now present in the target
    uint64_t bytesWritten = 0;
    std::vector<ZipSkipped> skipped;
    std::string error;  // the first failure; extraction goes on past failed entries where it can

    bool ok() const { return error.empty(); }
};

// A zip file opened for reading. extractAll() writes only inside its target folder: entries whose
// names could escape it, and symbolic links, are skipped and reported. Sizes are enforced on the
// bytes actually inflated, not on what the headers claim.
// One archive is for one thread at a time; separate archives need no coordination.
class ZipArchive {
public:
    // On failure isOpen() is false and openError() says why.
    explicit ZipArchive(const std::filesystem::path& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return zip_ != nullptr; }
    const std::string& openError() const { return openError_; }

    uint64_t entryCount() const;
    std::vector<ZipEntry> entries() const;
    // The entry's bytes; fails when there is no such entry or it inflates past maxBytes.
    StorageResult<std::vector<uint8_t>> readEntry(std::string_view name, uint64_t maxBytes) const;
    // Fails before writing anything when the archive has more than limits.maxEntries entries, and
    // stops at the first byte past limits.maxTotalBytes; an entry past maxEntryBytes is skipped.
    ZipExtractResult extractAll(const std::filesystem::path& targetFolder, const ZipLimits& limits = {}) const;

private:
    ZipEntry entryAt(uint64_t index) const;

    zip* zip_ = nullptr;
    std::string openError_;
};

}  // namespace rt
