#pragma once

#include <string>
#include <utility>
#include <variant>

namespace rt {

// The outcome of a storage operation: a value, or the text of what went wrong.
// Expected failures (a missing file, a locked database) come back here instead of as exceptions.
template <class T = std::monostate>
struct StorageResult {
    T value{};
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }

    static StorageResult success(T v = {}) { return {std::move(v), {}}; }
    // An empty message still has to mean failure.
    static StorageResult failure(std::string message) {
        return {{}, message.empty() ? std::string("unknown error") : std::move(message)};
    }
};

}  // namespace rt
