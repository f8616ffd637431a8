/*
 * Gathers a module in memory first and writes it to disk last. pack() reads the manifest, has
 * ModuleReader check it, loads the files it names into a list of entries, sorts that list and
 * hands it to writeArchive(). A problem found before that point ends the call with the output
 * still unopened. libzip only borrows the bytes, so the entries must not move or die until the
 * archive is closed or discarded.
 */
#include "runtime/modules/ModulePacker.h"

#include <zip.h>

#include <algorithm>

#include "runtime/modules/ModuleFile.h"

namespace rt {

namespace {

struct Entry {
    std::string name;
    std::string bytes;
};

constexpr zip_uint16_t kDosTime = 0;                        // 00:00:00
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the format's first day
constexpr zip_uint32_t kFileMode = 0100644;                 // a regular file, rw-r--r--

// Adds every entry with the fixed attributes; the bytes stay in `entries` until zip_close.
std::string addEntries(zip_t* za, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(za, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns a source once zip_file_add succeeds, so it is freed here only after
            // a failed add.
            if (source) zip_source_free(source);
            return e.name + ": " + zip_strerror(za);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // The Unix mode sits in the upper 16 bits of the external attributes: 0100644 is 0x81A4,
        // stored as 0x81A40000.
        if (zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kFileMode << 16) != 0 ||
            zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 9) != 0)
            return e.name + ": " + zip_strerror(za);
    }
    return {};
}

std::string writeArchive(const std::filesystem::path& output, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* za = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = output.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return message;
    }
    if (std::string error = addEntries(za, entries); !error.empty()) {
        // libzip writes on zip_close, so discarding leaves an older file at `output` as it was.
        zip_discard(za);
        return output.string() + ": " + error;
    }
    if (zip_close(za) != 0) {
        // The text belongs to the archive, so it is copied before zip_discard frees it.
        std::string message = output.string() + ": " + zip_strerror(za);
        zip_discard(za);
        return message;
    }
    return {};
}

}  // namespace

PackResult ModulePacker::pack(const std::filesystem::path& sourceFolder, const std::filesystem::path& output,
                              const ModuleLimits& limits) {
    const ModuleFile source = ModuleFile::folder(sourceFolder);
    auto manifest = source.read(ModuleFile::kManifest, limits.maxManifestBytes);
    if (!manifest) return {{}, manifest.error};
    ModuleReadResult read = ModuleReader::read(manifest.value, source.label() + "/" + ModuleFile::kManifest, limits);
    if (!read.ok()) return {{}, read.errorText()};

    std::vector<Entry> entries{{ModuleFile::kManifest, std::move(manifest.value)}};
    std::vector<std::string> missing;
    // Unreadable files are collected, so that one run names them all.
    for (const std::string& name : read.module.files()) {
        auto bytes = source.read(name, limits.maxFileBytes);
        if (bytes)
            entries.push_back({name, std::move(bytes.value)});
        else
            missing.push_back(bytes.error);
    }
    if (!missing.empty()) return {{}, joinedMessages(missing)};
    // Plain byte order: "art/a.png" comes before "module.xml", so the manifest need not be the
    // first entry.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (std::string error = writeArchive(output, entries); !error.empty()) return {{}, error};
    PackResult result;
    for (const Entry& e : entries) result.entries.push_back(e.name);
    return result;
}

}  // namespace rt
