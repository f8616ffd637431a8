#pragma once

#include <filesystem>
#include <optional>

namespace rt {

// Where a path really lands once every symbolic link on the way is followed. Names that a book or
// a module gives are checked as text where they are made; this catches a link inside the folder
// that leads out of it.
class FolderPath {
public:
    // Whether `path` equals `folder` or lies below it, both already resolved (canonical).
    static bool contains(const std::filesystem::path& folder, const std::filesystem::path& path);
    // `path` (relative paths count from the working folder) with its links followed, when it lands
    // inside `folder` (resolved likewise); none otherwise, or when `folder` does not exist. A path
    // whose last parts do not exist yet resolves as far as it exists.
    static std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder,
                                                              const std::filesystem::path& path);
};

}  // namespace rt
