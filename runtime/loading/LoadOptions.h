#pragma once

#include <string>

namespace rt {

// How a loader reaches its sources.
struct LoadOptions {
    // Relative paths are joined to this folder as strings; empty leaves them relative to the process.
    std::string baseDirectory;
    // HTTP: the longest wait for a connection, and the longest stall while reading.
    double timeoutMs = 30000;
};

}  // namespace rt
