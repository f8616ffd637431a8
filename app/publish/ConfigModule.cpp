/*
 * Stores one scrambled text in a module and gets it back. Writing builds a folder with the text
 * file and a manifest whose root field points at it; for a path with an extension that folder is
 * temporary and is packed into one file. Reading opens either form, parses the manifest and
 * follows the field to its text.
 */
#include "app/publish/ConfigModule.h"

#include <stdexcept>

#include "app/publish/FileIO.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModulePacker.h"
#include "runtime/modules/ModuleReader.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTextFile = "config.txt";
// 64 << 20 is 67,108,864 bytes (64 MiB), the limit given to the manifest's read and the text's
// alike.
constexpr uint64_t kMaxBytes = uint64_t{64} << 20;

void writeFolder(const std::string& scrambled, const fs::path& folder) {
    FileIO::write(folder / kTextFile, scrambled);
    FileIO::write(folder / rt::ModuleFile::kManifest,
                      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<module version=\"1\">\n"
                                  "  <root>\n    <field name=\"") +
                          ConfigModule::kField + "\" src=\"" + kTextFile +
                          "\"/>\n  </root>\n</module>\n");
}

std::string readText(const rt::ModuleFile& module, const std::string& path) {
    rt::StorageResult<std::string> bytes = module.read(path, kMaxBytes);
    if (!bytes) throw std::runtime_error(bytes.error);
    return std::move(bytes.value);
}

}  // namespace

void ConfigModule::write(const std::string& scrambled, const fs::path& out) {
    // "out/config" becomes a folder and "out/config.dat" a file; a name such as "book.v2" counts
    // as having an extension too.
    if (!out.has_extension()) return writeFolder(scrambled, out);
    const FileIO::TemporaryFolder staging;
    writeFolder(scrambled, staging.path());
    if (!out.parent_path().empty()) fs::create_directories(out.parent_path());
    const rt::PackResult packed = rt::ModulePacker::pack(staging.path(), out);
    if (!packed.ok()) throw std::runtime_error(packed.error);
}

std::string ConfigModule::read(const fs::path& in) {
    if (!fs::exists(in)) throw std::runtime_error(in.string() + ": no such file or folder");
    // What is on disk decides here, not the extension as in write.
    const rt::ModuleFile module =
        fs::is_directory(in) ? rt::ModuleFile::folder(in) : rt::ModuleFile::archive(in);
    const rt::ModuleReadResult manifest =
        rt::ModuleReader::read(readText(module, rt::ModuleFile::kManifest), module.label() + "/module.xml");
    if (!manifest.ok()) throw std::runtime_error(manifest.errorText());
    for (const rt::FieldDescription& field : manifest.module.root.fields) {
        if (field.name != kField) continue;
        // A source file wins over an inline value. A matching field with neither is passed over,
        // so the search may still end in the throw below.
        if (!field.src.empty()) return readText(module, field.src);
        if (field.value.isString()) return field.value.toString();
    }
    throw std::runtime_error(module.label() + ": the root has no text field \"" + kField + "\"");
}

}  // namespace publish
