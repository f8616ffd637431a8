#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace publish {

// Whole-file reads and writes for the tool; every failure throws std::runtime_error naming the file.
class FileIO {
public:
    static std::string read(const std::filesystem::path& file);
    // Makes the parent folders first.
    static void write(const std::filesystem::path& file, std::string_view bytes);
    static void copy(const std::filesystem::path& from, const std::filesystem::path& to);

    // A new empty folder under the system's temporary folder, removed with everything in it.
    class TemporaryFolder {
    public:
        TemporaryFolder();
        ~TemporaryFolder();
        TemporaryFolder(const TemporaryFolder&) = delete;
        TemporaryFolder& operator=(const TemporaryFolder&) = delete;
        const std::filesystem::path& path() const { return path_; }

    private:
        std::filesystem::path path_;
    };
};

}  // namespace publish
