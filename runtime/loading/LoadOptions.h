#pragma once

#include <cstdint>
#include <string>

namespace rt {

// How a loader reaches its sources.
struct LoadOptions {
    // Relative paths are joined to this folder as strings; empty leaves them relative to the process.
    std::string baseDirectory;
    // HTTP: the longest wait for a connection, and the longest stall while reading.
    double timeoutMs = 30000;
    // HTTP: the longest a whole transfer may take, however steadily its bytes come.
    double deadlineMs = 300000;
    // The most bytes a source may have, a file or an HTTP body; checked while reading.
    uint64_t maxBytes = uint64_t{256} << 20;
};

}  // namespace rt
