#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/modules/ModuleDescription.h"

namespace rt {

// What a module may hold at most; past a limit the module is refused.
struct ModuleLimits {
    uint64_t maxManifestBytes = uint64_t{8} << 20;
    uint64_t maxFileBytes = uint64_t{64} << 20;  // each file the manifest names
    size_t maxSymbols = 10000;
    size_t maxElements = 200000;
    int maxFrames = 10000;
    int maxNesting = 64;  // symbol instances inside symbol instances
    size_t maxErrors = 50;
};

// Messages, one a line.
std::string joinedMessages(const std::vector<std::string>& messages);

struct ModuleReadResult {
    ModuleDescription module;
    // Each "<label>:<line>: <element path>: <what is wrong>".
    std::vector<std::string> errors;

    bool ok() const { return errors.empty(); }
    std::string errorText() const { return joinedMessages(errors); }
};

// Reads and checks module.xml: every element and attribute must be known, values in range,
// paths inside the module, frame references inside the timeline, and the module's symbols free
// of cycles. Nothing is loaded here; the files it names are read by whoever uses the result.
class ModuleReader {
public:
    // `label` names the manifest in messages (e.g. "skin/design.mod/module.xml").
    static ModuleReadResult read(std::string_view xml, const std::string& label, const ModuleLimits& limits = {});
};

}  // namespace rt
