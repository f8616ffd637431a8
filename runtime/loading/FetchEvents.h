#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rt {

// Main-thread handlers for what a fetch reports, in the order it reports them.
struct FetchEvents {
    std::function<void(int status)> httpStatus;
    std::function<void(uint64_t total)> open;
    // `chunk` holds the bytes since the last report when the relay forwards them, else it is empty.
    std::function<void(std::string chunk, uint64_t loaded, uint64_t total)> progress;
};

}  // namespace rt
