#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Where a page item's media file lies: below the book's data path (so that a book in application
// storage keeps its sound and video), in data/<folder>/. A name that would leave that folder is
// refused with a log line.
class MediaPath {
public:
    // `folder` is "audio" or "video".
    static std::optional<std::string> of(std::string_view folder, const std::string& name);
};

}  // namespace engine
