/*
 * Moves whole files as raw bytes through memory and turns failures into exceptions. A copy is a
 * full read and then a write, so the target is not touched when the source cannot be read.
 */
#include "app/publish/FileIO.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace publish {

namespace fs = std::filesystem;

std::string FileIO::read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot open");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(file.string() + ": cannot read");
    return bytes;
}

void FileIO::write(const fs::path& file, std::string_view bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a full disk shows in the test below, as does a
    // failed open.
    out.close();
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

void FileIO::copy(const fs::path& from, const fs::path& to) { write(to, read(from)); }

FileIO::TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "publish-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so the pattern must be writable.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

FileIO::TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace publish
