/*
 * Reads zip files through libzip, either one entry into memory or the whole archive into a folder.
 * Both ways run through inflate(), which counts the bytes that really come out and passes them to
 * a sink: a vector for readEntry(), an AtomicFile for extractAll(). Extraction takes the entries
 * in archive order, checks name and kind first, then the claimed size, then the inflated size.
 * Most problems concern one entry and let the loop go on; running past the total size limit ends
 * it.
 */
#include "runtime/storage/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "runtime/storage/AppStorage.h"
#include "runtime/storage/AtomicFile.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

// What one inflate() call came to. Bytes counts what the sink accepted, and tooLarge is kept apart
// from error so that callers can treat a size limit differently from a damaged entry.
struct Inflated {
    uint64_t bytes = 0;
    bool tooLarge = false;
    std::string error;  // a read error or a failed sink
};

// Inflates entry `index` chunk by chunk into `sink` (which returns false when it fails), stopping
// before the first byte past `maxBytes`.
template <class Sink>
Inflated inflate(zip_t* za, uint64_t index, uint64_t maxBytes, Sink sink) {
    Inflated out;
    zip_file_t* file = zip_fopen_index(za, index, 0);
    if (!file) {
        out.error = zip_strerror(za);
        return out;
    }
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        if (n < 0) out.error = zip_file_strerror(file);
        if (n <= 0) break;
        const auto got = static_cast<uint64_t>(n);
        // Subtracting on this side cannot wrap, because bytes never exceeds maxBytes. With a limit
        // of 100000 and a first chunk of 65536, 34464 remain; a second chunk of 40000 is refused
        // whole, before the sink sees it. An entry of exactly maxBytes passes.
        if (got > maxBytes - out.bytes) {
            out.tooLarge = true;
            break;
        }
        if (!sink(chunk.data(), static_cast<size_t>(got))) break;
        out.bytes += got;
    }
    zip_fclose(file);
    return out;
}

// Why extracting `entry` could write outside the target folder; empty when it cannot.
std::string unsafeReason(const ZipEntry& entry) {
    if (entry.isLink) return "symbolic link";
    if (const auto problem = AppStorage::pathProblem(entry.name); !problem.empty()) return std::string(problem);
    // A name such as "." means the target folder itself, which leaves no file or folder to create.
    const fs::path normal = fs::path(entry.name).lexically_normal();
    if (normal.empty() || normal == "." || normal == "./") return "empty name";
    return {};
}

void noteError(ZipExtractResult& result, const std::string& name, const std::string& error) {
    // Only the first failure is kept; later ones leave the text as it is.
    if (result.error.empty()) result.error = name + ": " + error;
}

}  // namespace

ZipArchive::ZipArchive(const fs::path& file) {
    int code = 0;
    zip_ = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (zip_) return;
    // zip_open() gives just a number on failure, so a temporary zip_error_t is needed to turn it
    // into text. The message is copied into openError_ before zip_error_fini() releases it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    openError_ = file.string() + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
    // zip_discard() closes the archive without trying to write changes back.
    if (zip_) zip_discard(zip_);
}

uint64_t ZipArchive::entryCount() const {
    return zip_ ? static_cast<uint64_t>(std::max<zip_int64_t>(zip_get_num_entries(zip_, 0), 0)) : 0;
}

// Needs an open archive. Details that libzip does not report keep their defaults: an entry without
// a name is later skipped by extractAll(), and one without a size passes the first size check but
// is still measured while it inflates.
ZipEntry ZipArchive::entryAt(uint64_t index) const {
    ZipEntry entry;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) == 0) {
        if (st.valid & ZIP_STAT_NAME) entry.name = st.name;
        if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    }
    entry.isDirectory = entry.name.ends_with('/');
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // For entries made on Unix, the upper 16 bits of the attributes hold the file mode. A link
    // with mode 0120777 gives S_IFLNK once masked with S_IFMT. On other systems those bits have no
    // such meaning, hence the test of opsys.
    if (zip_file_get_external_attributes(zip_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
        entry.isLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    return entry;
}

std::vector<ZipEntry> ZipArchive::entries() const {
    std::vector<ZipEntry> out;
    for (uint64_t i = 0, n = entryCount(); i < n; ++i) out.push_back(entryAt(i));
    return out;
}

StorageResult<std::vector<uint8_t>> ZipArchive::readEntry(std::string_view name, uint64_t maxBytes) const {
    using Result = StorageResult<std::vector<uint8_t>>;
    if (!zip_) return Result::failure(openError_);
    // The copy supplies the terminating zero that a string_view need not have.
    const zip_int64_t index = zip_name_locate(zip_, std::string(name).c_str(), 0);
    if (index < 0) return Result::failure("no entry named " + std::string(name));
    std::vector<uint8_t> bytes;
    const Inflated read = inflate(zip_, static_cast<uint64_t>(index), maxBytes, [&](const char* p, size_t n) {
        bytes.insert(bytes.end(), p, p + n);
        return true;
    });
    if (read.tooLarge) return Result::failure(std::string(name) + ": larger than " + std::to_string(maxBytes) + " bytes");
    if (!read.error.empty()) return Result::failure(std::string(name) + ": " + read.error);
    return Result::success(std::move(bytes));
}

ZipExtractResult ZipArchive::extractAll(const fs::path& targetFolder, const ZipLimits& limits) const {
    ZipExtractResult result;
    if (!zip_) {
        result.error = openError_;
        return result;
    }
    const uint64_t count = entryCount();
    // Checked before the target folder is created, so a refused archive leaves no trace on disk.
    if (count > limits.maxEntries) {
        result.error = "the archive has " + std::to_string(count) + " entries, more than the limit of " +
                       std::to_string(limits.maxEntries);
        return result;
    }
    std::error_code ec;
    fs::create_directories(targetFolder, ec);
    if (ec) {
        noteError(result, targetFolder.string(), ec.message());
        return result;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const ZipEntry entry = entryAt(i);
        if (const std::string reason = unsafeReason(entry); !reason.empty()) {
            result.skipped.push_back({entry.name, reason});
            continue;
        }
        // relative_path() drops any root, since joining an absolute path with "/" would replace
        // the target folder instead of extending it.
        const fs::path destination = targetFolder / fs::path(entry.name).relative_path();
        if (entry.isDirectory) {
            fs::create_directories(destination, ec);
            if (ec) noteError(result, entry.name, ec.message());
            else ++result.directories;
            continue;
        }
        // The claimed size just saves work here: an entry that admits to being too large is
        // skipped without being inflated. One that claims less is caught below.
        if (entry.size > limits.maxEntryBytes) {
            result.skipped.push_back({entry.name, "larger than the entry size limit"});
            continue;
        }
        // An archive may list "a/b.txt" without an entry for "a/", so the parent folders are made
        // here.
        fs::create_directories(destination.parent_path(), ec);
        if (ec) {
            noteError(result, entry.name, ec.message());
            continue;
        }
        const uint64_t totalLeft = limits.maxTotalBytes - std::min(limits.maxTotalBytes, result.bytesWritten);
        // Tells which limit inflate() will hit first. With the default limits and 1792 MiB
        // written, 256 MiB are left, so the total limit binds and extraction stops. With 1536 MiB
        // written, both are 512 MiB; the tie goes to the entry limit and the entry is merely
        // skipped.
        const bool entryLimitBinds = limits.maxEntryBytes <= totalLeft;
        AtomicFile file(destination);
        const Inflated read = inflate(zip_, i, std::min(limits.maxEntryBytes, totalLeft),
                                      [&](const char* p, size_t n) { return file.write(p, n); });
        if (read.tooLarge && entryLimitBinds) {
            result.skipped.push_back({entry.name, "larger than the entry size limit"});
            continue;
        }
        if (read.tooLarge) {
            noteError(result, entry.name, "the archive inflates past the total size limit");
            break;
        }
        // The commit is made only if reading raised no error, so a damaged entry is not committed
        // in part.
        const std::string error = !read.error.empty() ? read.error : file.commit().error;
        if (!error.empty()) {
            noteError(result, entry.name, error);
            continue;
        }
        ++result.filesWritten;
        // Only committed files count towards the total; skipped and failed entries use up none of
        // it.
        result.bytesWritten += read.bytes;
    }
    return result;
}

}  // namespace rt
