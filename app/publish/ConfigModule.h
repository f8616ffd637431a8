#pragma once

#include <filesystem>
#include <string>

namespace publish {

// The stored engine config: a module whose root carries the scrambled text in its string field
// `xml`. A path with an extension ("config.dat") is a module file; one without is a module folder.
class ConfigModule {
public:
    static constexpr const char* kField = "xml";

    // Writes the module; throws std::runtime_error when it cannot.
    static void write(const std::string& scrambled, const std::filesystem::path& out);
    // The root's `xml` text, from a module file or folder checked as the reader checks it; throws
    // std::runtime_error when the module is unreadable or has no such field.
    static std::string read(const std::filesystem::path& in);
};

}  // namespace publish
