#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/storage/StorageResult.h"

namespace rt {

class ZipArchive;

// The files of one module: a ZIP archive, or a folder while a module is being made. Files are
// named by paths relative to the module, which never reach outside it.
class ModuleFile {
public:
    static constexpr const char* kManifest = "module.xml";

    static ModuleFile folder(std::filesystem::path root);
    // An archive that cannot be opened fails every read with the reason.
    static ModuleFile archive(const std::filesystem::path& file);
    // An archive held in memory (a module fetched by URL or handed over as bytes).
    static ModuleFile archiveBytes(std::string_view bytes, std::string label);

    ModuleFile(ModuleFile&&) noexcept;
    ModuleFile& operator=(ModuleFile&&) noexcept;
    ~ModuleFile();

    // The module's path, as messages name it.
    const std::string& label() const { return label_; }
    // The bytes of the file at `path`; fails for a bad path, a missing file or one past `maxBytes`.
    StorageResult<std::string> read(std::string_view path, uint64_t maxBytes) const;

    // Why `path` cannot name a file of a module (empty, absolute, "..", ".", empty components,
    // backslash, drive letter, NUL); empty when it can.
    static std::string pathProblem(std::string_view path);

private:
    ModuleFile() = default;
    StorageResult<std::string> readFromFolder(std::string_view path, uint64_t maxBytes) const;
    StorageResult<std::string> readFromArchive(std::string_view path, uint64_t maxBytes) const;

    struct TemporaryFile;

    std::string label_;
    std::string openError_;
    std::filesystem::path root_;                // a folder module
    std::unique_ptr<TemporaryFile> temporary_;  // the copy an in-memory archive is read from
    std::unique_ptr<ZipArchive> archive_;       // an archive module
};

}  // namespace rt
