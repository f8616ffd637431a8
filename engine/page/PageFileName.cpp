/*
 * Builds the path of a page's picture file from the page record and refuses pieces that could
 * climb out of the book. path() takes the name from fileName(), checks the remote folder, name and
 * extension as plain text, and joins them under dataFolder(). That check never touches the disk.
 * landsInsideBook() is a separate step that resolves a finished path, and path() does not call it.
 * The functions keep no state between calls.
 */
#include "engine/page/PageFileName.h"

#include <algorithm>
#include <cstdint>

#include "engine/ConfigNumbers.h"
#include "library/Func.h"
#include "runtime/loading/Fetcher.h"
#include "runtime/storage/FolderPath.h"

namespace engine {

// An exception's name is returned as it stands, without pattern or fill. Otherwise pattern "p",
// page 7, offset 3 and zeroPad 4 give number 10, two digits, so two zeros and "p0010".
std::string PageFileName::fileName(const PageProperties& prop, const std::string& exceptionFilename) {
    if (!exceptionFilename.empty()) return exceptionFilename;
    // 64 bits: no page number and offset overflow, whatever the record holds.
    const int64_t number = int64_t(prop.page) + prop.pagesOffset;
    std::string fill;
    if (prop.zeroPad && *prop.zeroPad > 0) {
        // NaN digits (numbers below -9) give no fill; no name is padded past the config's bound.
        const int digits = std::min(*prop.zeroPad, ConfigNumbers::kMaxDigits);
        const double zeros = digits - lib::Func::noOfDigits(double(number));
        // The test also guards the cast: a number longer than the fill makes `zeros` negative,
        // which must not become a size.
        if (zeros > 0) fill.assign(size_t(zeros), '0');
    }
    return prop.pattern + fill + std::to_string(number);
}

// The data path is joined without a separator, so it has to bring its own: "book/" gives
// "book/data", while "book" would give "bookdata".
std::string PageFileName::dataFolder(const std::string& dataPath, const std::string& remoteFolder) {
    if (!remoteFolder.empty()) return remoteFolder + "/data";
    return dataPath + "data";
}

std::optional<std::string> PageFileName::path(const PageProperties& prop, const std::string& exceptionFilename,
                                              const std::string& dataPath, std::string_view size,
                                              std::string* refused) {
    if (size != "N" && size != "L" && size != "V") return std::nullopt;
    const std::string name = fileName(prop, exceptionFilename);
    // Pointers let the loop recognise the remote folder by its address, since that piece alone may
    // be an http address. The first piece refused is the one reported.
    for (const std::string* piece : {&prop.remoteFolder, &name, &prop.ext}) {
        if (piece == &prop.remoteFolder ? remoteFolderAllowed(*piece) : staysInside(*piece)) continue;
        if (refused) *refused = *piece;
        return std::nullopt;
    }
    return dataFolder(dataPath, prop.remoteFolder) + "/" + std::string(size) + "/" + name + "." + prop.ext;
}

bool PageFileName::landsInsideBook(const std::string& path, const std::string& dataPath,
                                   const std::string& remoteFolder) {
    const rt::Fetcher::Target file = rt::Fetcher::resolve(path, "");
    if (file.kind != rt::Fetcher::Target::Kind::File) return true;
    const std::string folder = remoteFolder.empty() ? dataPath : remoteFolder;
    const rt::Fetcher::Target book = rt::Fetcher::resolve(folder.empty() ? "." : folder, "");
    // A local file is refused when the book's folder itself does not resolve to a local place.
    return book.kind == rt::Fetcher::Target::Kind::File &&
           rt::FolderPath::resolveInside(book.location, file.location).has_value();
}

bool PageFileName::remoteFolderAllowed(std::string_view folder) {
    // Other schemes fail here too, because staysInside() refuses the colon.
    if (rt::Fetcher::resolve(folder, "").kind != rt::Fetcher::Target::Kind::Http) return staysInside(folder);
    // The scheme ends at the first colon; "//", a host, then a path that stays below it; a port's
    // colon is the only one allowed.
    const size_t afterScheme = folder.find(':') + 1;
    if (folder.substr(afterScheme, 2) != "//") return false;
    const std::string_view rest = folder.substr(afterScheme + 2);
    const size_t slash = std::min(rest.find('/'), rest.size());
    const std::string_view host = rest.substr(0, slash);
    // With "@" the real host would be what follows it, and "?" or "#" would end the host before
    // the slash.
    if (host.empty() || host.find_first_of("@\\?#") != std::string_view::npos) return false;
    // Both searches agree when there is no colon or just one, so "host:8080" passes and a host
    // with two colons does not.
    if (host.find(':') != host.rfind(':')) return false;
    return slash == rest.size() || staysInside(rest.substr(slash + 1));
}

bool PageFileName::staysInside(std::string_view piece) {
    if (piece.starts_with('/')) return false;
    // The cast keeps bytes above 0x7F, as in UTF-8 names, from counting as negative and so as
    // control characters.
    for (char c : piece)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    size_t start = 0;
    // The bound is inclusive so that the segment after a final slash is looked at too. Whole
    // segments are compared: "a/../b" is refused, "a..b" passes, and an empty piece passes as one
    // empty segment.
    while (start <= piece.size()) {
        const size_t end = std::min(piece.find('/', start), piece.size());
        if (piece.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace engine
