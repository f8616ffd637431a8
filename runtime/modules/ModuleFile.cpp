/*
 * Reads the files of a module from a folder or a ZIP archive through one read() call. The static
 * makers choose the source and, for bytes in memory, first copy them to a temporary file. read()
 * checks the path, then any error kept from opening, then goes to the folder or the archive.
 * Failures come back as results whose text starts with the module's label.
 */
#include "runtime/modules/ModuleFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/storage/AppStorage.h"
#include "runtime/storage/FolderPath.h"
#include "runtime/storage/ZipArchive.h"

namespace rt {

namespace fs = std::filesystem;

namespace {

using Result = StorageResult<std::string>;

}  // namespace

// ZipArchive reads files only, so bytes go through a private temporary file, removed with the module.
struct ModuleFile::TemporaryFile {
    // Owns the file on disk: destroying this removes it. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    fs::path path;
    ~TemporaryFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

ModuleFile ModuleFile::folder(fs::path root) {
    ModuleFile m;
    m.label_ = root.string();
    m.root_ = std::move(root);
    return m;
}

ModuleFile ModuleFile::archive(const fs::path& file) {
    ModuleFile m;
    m.label_ = file.string();
    m.archive_ = std::make_unique<ZipArchive>(file);
    return m;
}

// Does not report failure itself: the reason is kept in openError_, and each later read() with a
// valid path returns it.
ModuleFile ModuleFile::archiveBytes(std::string_view bytes, std::string label) {
    ModuleFile m;
    m.label_ = std::move(label);
    std::error_code ec;
    std::string name = (fs::temp_directory_path(ec) / "reader-module-XXXXXX").string();
    // mkstemp writes the final name over the XXXXXX in place, so name is the real path from here
    // on.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        m.openError_ = m.label_ + ": cannot make a temporary file (" + std::strerror(errno) + ")";
        return m;
    }
    // Takes ownership before the first write, so the file is removed even when writing fails.
    m.temporary_ = std::make_unique<TemporaryFile>();
    m.temporary_->path = name;
    size_t written = 0;
    // write() may take only part of the data. If it takes 6 of 10 bytes, the next round offers the
    // remaining 4 from offset 6; an interrupted call is simply repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    if (written < bytes.size())
        m.openError_ = m.label_ + ": cannot write a temporary file (" + std::strerror(errno) + ")";
    else
        m.archive_ = std::make_unique<ZipArchive>(name);
    return m;
}

ModuleFile::ModuleFile(ModuleFile&&) noexcept = default;
ModuleFile& ModuleFile::operator=(ModuleFile&&) noexcept = default;
// Members are destroyed in reverse order of declaration, so archive_ goes before the temporary
// file it reads from. These three are defined here because TemporaryFile and ZipArchive must be
// complete types.
ModuleFile::~ModuleFile() = default;

std::string ModuleFile::pathProblem(std::string_view path) {
    if (path.empty()) return "empty path";
    if (auto problem = AppStorage::pathProblem(path); !problem.empty()) return std::string(problem);
    size_t begin = 0;
    for (;;) {
        // "a//b" yields "a" and then an empty part, and "a/" ends in an empty part, so both are
        // refused.
        const size_t end = path.find('/', begin);
        const std::string_view part = path.substr(begin, end == std::string_view::npos ? end : end - begin);
        if (part.empty()) return "empty path component";
        if (part == ".") return "\".\" component";
        if (end == std::string_view::npos) return {};
        begin = end + 1;
    }
}

Result ModuleFile::read(std::string_view path, uint64_t maxBytes) const {
    if (auto problem = pathProblem(path); !problem.empty())
        return Result::failure(label_ + ": " + std::string(path) + ": " + problem);
    // Must come before the choice below: after a failed archiveBytes() archive_ is null, and the
    // module would be taken for a folder.
    if (!openError_.empty()) return Result::failure(openError_);
    return archive_ ? readFromArchive(path, maxBytes) : readFromFolder(path, maxBytes);
}

Result ModuleFile::readFromFolder(std::string_view path, uint64_t maxBytes) const {
    auto fail = [&](const std::string& why) { return Result::failure(label_ + ": " + std::string(path) + ": " + why); };
    std::error_code ec;
    const fs::path root = fs::canonical(root_, ec);
    if (ec) return Result::failure(label_ + ": " + ec.message());
    // The weak form accepts a path whose last parts do not exist, so a missing file gets its own
    // message further down.
    const fs::path file = fs::weakly_canonical(root / fs::path(path), ec);
    // A symbolic link inside a folder module must not lead out of it either.
    if (ec || !FolderPath::contains(root, file)) return fail("leaves the module");
    if (!fs::is_regular_file(file, ec)) return fail(fs::exists(file, ec) ? "not a file" : "no such file");
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return fail(ec.message());
    if (size > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    // A file that could not be opened has the fail bit set without the end-of-file bit, and is
    // caught here.
    if (!in.good() && !in.eof()) return fail("cannot read");
    // The size was taken before reading, and the file may have grown since, so the bytes actually
    // read are counted too.
    if (bytes.size() > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    return Result::success(std::move(bytes));
}

Result ModuleFile::readFromArchive(std::string_view path, uint64_t maxBytes) const {
    // Opening errors surface here, since archive() itself returns a module in any case.
    if (!archive_->isOpen())
        return Result::failure(label_ + ": cannot open the archive (" + archive_->openError() + ")");
    auto read = archive_->readEntry(path, maxBytes);
    if (!read) return Result::failure(label_ + ": " + read.error);
    return Result::success(std::string(read.value.begin(), read.value.end()));
}

}  // namespace rt
