/*
 * Follows the links in both paths first and then compares them part by part.
 */
#include "runtime/storage/FolderPath.h"

#include <system_error>

namespace rt {

namespace fs = std::filesystem;

bool FolderPath::contains(const fs::path& folder, const fs::path& path) {
    auto f = folder.begin(), p = path.begin();
    // Whole parts are compared, so /data/book does not contain /data/bookshelf, though the text
    // begins alike.
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p) return false;
    return true;
}

std::optional<fs::path> FolderPath::resolveInside(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || !contains(root, resolved)) return std::nullopt;
    return resolved;
}

}  // namespace rt
