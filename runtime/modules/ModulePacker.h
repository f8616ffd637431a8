#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/modules/ModuleReader.h"

namespace rt {

struct PackResult {
    std::vector<std::string> entries;  // what the archive holds, in archive order
    std::string error;                 // empty on success; one message a line

    bool ok() const { return error.empty(); }
};

// Turns a module folder into a module file: checks module.xml as the loader does, then writes a
// ZIP archive of module.xml and every file it names. The archive is the same for the same
// sources: entries sorted by name, one fixed time stamp and file mode, one compression level.
class ModulePacker {
public:
    static PackResult pack(const std::filesystem::path& sourceFolder, const std::filesystem::path& output,
                           const ModuleLimits& limits = {});
};

}  // namespace rt
