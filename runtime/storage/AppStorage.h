#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/StorageResult.h"

namespace rt {

struct StorageEntry {
    std::string name;
    bool isDirectory = false;
};

// The application's private storage folder, and file operations that cannot leave it.
//
// The folder is $READER_STORAGE_DIR when set, else $XDG_DATA_HOME/corvadex-reader, else
// ~/.local/share/corvadex-reader; it is looked up on every call, so tests can move it.
// Every path is relative to the folder ("" is the folder itself) and checked by pathProblem().
// Operations are safe to call from any thread; they do not lock against each other.
class AppStorage {
public:
    static constexpr std::string_view kAppName = "corvadex-reader";

    static std::filesystem::path root();

    // Why `relative` could reach outside the folder: an absolute path, a ".." component,
    // a drive letter, a backslash or a NUL. Empty when the path is fine.
    static std::string_view pathProblem(std::string_view relative);
    // The absolute path inside root(), or nullopt when pathProblem() objects.
    static std::optional<std::filesystem::path> resolve(std::string_view relative);

    static bool exists(std::string_view relative);
    static bool isDirectory(std::string_view relative);

    // Creates the folder and any missing parents (also root() itself for "").
    static StorageResult<> createDirectory(std::string_view relative);
    static StorageResult<std::vector<uint8_t>> readFile(std::string_view relative);
    static StorageResult<std::string> readText(std::string_view relative);
    // Replaces the file atomically (see AtomicFile); the parent folder has to exist.
    static StorageResult<> writeFile(std::string_view relative, std::span<const uint8_t> bytes);
    static StorageResult<> writeFile(std::string_view relative, std::string_view text);
    // Fails when there is no such file (or it is a folder).
    static StorageResult<> deleteFile(std::string_view relative);
    // Removes the folder and its content; root() itself cannot be removed.
    static StorageResult<> deleteDirectory(std::string_view relative);
    // The folder's entries, sorted by name.
    static StorageResult<std::vector<StorageEntry>> listDirectory(std::string_view relative);
};

}  // namespace rt
