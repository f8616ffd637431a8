#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Helpers for fuzz targets that take more than one piece of input.
namespace fuzz {

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Takes the text up to the next newline off the front of `input` (all of it when there is none).
inline std::string_view nextLine(std::string_view& input) {
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

}  // namespace fuzz
