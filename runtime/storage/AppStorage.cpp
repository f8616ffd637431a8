/*
 * Finds the storage folder and carries out file operations on paths relative to it. Each operation
 * first goes through resolve(), which refuses a path by its text before the disk is touched and
 * otherwise joins it to root(). The reading, writing, listing and removing calls hand failures
 * back in a StorageResult, while the two yes-or-no queries just answer false.
 */
#include "runtime/storage/AppStorage.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/storage/AtomicFile.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

// The view points into the environment itself and holds only until the variable is changed. Unset
// and empty look the same to callers.
std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

fs::path homeFolder() {
    if (!env("HOME").empty()) return fs::path(env("HOME"));
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // pw_dir points into buffer, so it has to become a path of its own before the function
    // returns; the return type does that.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_dir;
    return fs::current_path();
}

bool isDriveLetter(std::string_view s) {
    // Only the first two characters count, so a plain name such as "a:b" is refused too.
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

bool hasParentComponent(std::string_view s) {
    size_t start = 0;
    // For "a/../b" the parts are 0 to 1 and then 2 to 4, which is ".." and matches; "a..b" is
    // compared whole and passes. When no slash is left, end is size() and start moves past it,
    // which ends the loop.
    while (start <= s.size()) {
        const size_t end = std::min(s.find('/', start), s.size());
        if (s.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// "", "." and "./" all name the folder itself.
bool isRootItself(std::string_view relative) {
    const fs::path normal = fs::path(relative).lexically_normal();
    return normal.empty() || normal == ".";
}

template <class T>
StorageResult<T> failure(std::string what, std::string_view relative) {
    return StorageResult<T>::failure(std::move(what) + ": " + std::string(relative));
}

template <class T>
StorageResult<T> refused(std::string_view relative) {
    return failure<T>("path leaves the storage folder (" + std::string(AppStorage::pathProblem(relative)) + ")",
                      relative);
}

template <class T>
StorageResult<T> fromErrorCode(const std::error_code& ec, std::string_view relative) {
    return failure<T>(ec.message(), relative);
}

template <class Bytes>
StorageResult<Bytes> readAll(std::string_view relative) {
    const auto path = AppStorage::resolve(relative);
    if (!path) return refused<Bytes>(relative);
    std::error_code ec;
    // Opening a folder for reading can succeed on Linux, so it is ruled out first. The error code
    // is not looked at: a missing path gives false, and the open below reports it.
    if (fs::is_directory(*path, ec)) return failure<Bytes>("is a folder", relative);
    std::ifstream in(*path, std::ios::binary);
    if (!in) return failure<Bytes>(std::string("cannot open (") + std::strerror(errno) + ")", relative);
    Bytes bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad()) return failure<Bytes>("cannot read", relative);
    return StorageResult<Bytes>::success(std::move(bytes));
}

}  // namespace

fs::path AppStorage::root() {
    if (!env("READER_STORAGE_DIR").empty()) return fs::absolute(fs::path(env("READER_STORAGE_DIR")));
    // Relative XDG paths are to be ignored.
    const fs::path xdg(env("XDG_DATA_HOME"));
    // An unset variable gives an empty path, which is not absolute, so it leads to the home folder
    // as well.
    const fs::path data = xdg.is_absolute() ? xdg : homeFolder() / ".local" / "share";
    return data / kAppName;
}

std::string_view AppStorage::pathProblem(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return "NUL character";
    if (relative.find('\\') != std::string_view::npos) return "backslash";
    if (relative.starts_with('/')) return "absolute path";
    if (isDriveLetter(relative)) return "drive letter";
    if (hasParentComponent(relative)) return "\"..\" component";
    return {};
}

std::optional<fs::path> AppStorage::resolve(std::string_view relative) {
    if (!pathProblem(relative).empty()) return std::nullopt;
    // The / operator of fs::path drops its left side when the right one is absolute, which is why
    // pathProblem() has to come first. Joining "" would add a trailing slash.
    return relative.empty() ? root() : root() / relative;
}

bool AppStorage::exists(std::string_view relative) {
    const auto path = resolve(relative);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

bool AppStorage::isDirectory(std::string_view relative) {
    const auto path = resolve(relative);
    std::error_code ec;
    return path && fs::is_directory(*path, ec);
}

StorageResult<> AppStorage::createDirectory(std::string_view relative) {
    const auto path = resolve(relative);
    if (!path) return refused<std::monostate>(relative);
    std::error_code ec;
    fs::create_directories(*path, ec);
    if (ec) return fromErrorCode<std::monostate>(ec, relative);
    if (!fs::is_directory(*path, ec)) return failure<std::monostate>("exists and is not a folder", relative);
    return StorageResult<>::success();
}

StorageResult<std::vector<uint8_t>> AppStorage::readFile(std::string_view relative) {
    return readAll<std::vector<uint8_t>>(relative);
}

StorageResult<std::string> AppStorage::readText(std::string_view relative) { return readAll<std::string>(relative); }

StorageResult<> AppStorage::writeFile(std::string_view relative, std::span<const uint8_t> bytes) {
    const auto path = resolve(relative);
    if (!path) return refused<std::monostate>(relative);
    // A path such as "notes/" has no last part that could name the file.
    if (isRootItself(relative) || relative.ends_with('/')) return failure<std::monostate>("not a file name", relative);
    AtomicFile file(*path);
    // The result can be passed over, as AtomicFile keeps its first error and commit() returns it.
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

StorageResult<> AppStorage::writeFile(std::string_view relative, std::string_view text) {
    return writeFile(relative, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

StorageResult<> AppStorage::deleteFile(std::string_view relative) {
    const auto path = resolve(relative);
    if (!path) return refused<std::monostate>(relative);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is deleted as a link. Without
    // this check fs::remove would also take an empty folder.
    if (fs::is_directory(fs::symlink_status(*path, ec))) return failure<std::monostate>("is a folder", relative);
    // remove gives false with a clear ec when there was nothing to remove.
    if (!fs::remove(*path, ec)) return ec ? fromErrorCode<std::monostate>(ec, relative)
                                          : failure<std::monostate>("no such file", relative);
    return StorageResult<>::success();
}

StorageResult<> AppStorage::deleteDirectory(std::string_view relative) {
    const auto path = resolve(relative);
    if (!path) return refused<std::monostate>(relative);
    if (isRootItself(relative)) return failure<std::monostate>("the storage folder itself cannot be removed", relative);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(*path, ec))) return failure<std::monostate>("no such folder", relative);
    fs::remove_all(*path, ec);
    if (ec) return fromErrorCode<std::monostate>(ec, relative);
    return StorageResult<>::success();
}

StorageResult<std::vector<StorageEntry>> AppStorage::listDirectory(std::string_view relative) {
    const auto path = resolve(relative);
    if (!path) return refused<std::vector<StorageEntry>>(relative);
    std::error_code ec;
    std::vector<StorageEntry> entries;
    for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code, so that an entry whose type cannot be read, such as a dangling link, is
        // listed as not a folder and does not end the loop.
        std::error_code typeEc;
        entries.push_back({it->path().filename().string(), it->is_directory(typeEc)});
    }
    if (ec) return fromErrorCode<std::vector<StorageEntry>>(ec, relative);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return StorageResult<std::vector<StorageEntry>>::success(std::move(entries));
}

}  // namespace rt
