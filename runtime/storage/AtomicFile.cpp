#include "runtime/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rt {

namespace {

// Folder-entry changes (the rename) are durable only once the folder itself is synced.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + string at -O3.
    // The name is shortened so that the temporary name fits where the target's name fits.
    std::string pattern = folder.string();
    pattern.append("/.").append(target_.filename().string().substr(0, 200)).append(".tmp-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot create a temporary file in " + folder.string());
        return;
    }
    temp_ = name.data();
    // mkostemp makes the file private; stored files are ordinary ones.
    ::fchmod(fd_, 0644);
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::write(const void* data, size_t size) {
    if (!ok()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail("cannot write " + temp_.string());
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

StorageResult<> AtomicFile::commit() {
    if (ok() && ::fsync(fd_) != 0) fail("cannot sync " + temp_.string());
    if (ok() && ::close(std::exchange(fd_, -1)) != 0) fail("cannot close " + temp_.string());
    if (ok() && ::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot rename onto " + target_.string());
    if (!ok()) {
        discard();
        return StorageResult<>::failure(error_);
    }
    temp_.clear();
    syncFolder(target_.has_parent_path() ? target_.parent_path() : ".");
    return StorageResult<>::success();
}

void AtomicFile::fail(const std::string& what) {
    if (ok()) error_ = what + ": " + std::strerror(errno);
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace rt
