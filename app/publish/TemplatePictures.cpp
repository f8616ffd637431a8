/*
 * Scans SVG text for image tags and replaces each linked file name with a base64 data link,
 * leaving all other text byte for byte as it was. inlined() drives the scan: localName() picks the
 * tags, tagEnd() bounds them, hrefValue() finds the link and dataLink() checks and encodes the
 * file. The scan works on offsets into the unchanged input, so text already inserted is not
 * scanned again.
 */
#include "app/publish/TemplatePictures.h"

#include <glib.h>

#include <cctype>
#include <stdexcept>

#include "app/publish/FileIO.h"
#include "app/publish/PageRaster.h"
#include "runtime/modules/ModuleFile.h"

namespace publish {

namespace {

namespace fs = std::filesystem;

// XML name characters; bytes of UTF-8 sequences count, as the parsers take them.
bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == ':' || c == '-' || c == '_' || c == '.';
}

// The local name of the element whose tag starts at `open` ("<svg:image" gives "image").
std::string localName(const std::string& svg, size_t open) {
    // A closing tag gives an empty name, because '/' is not a name character, so "</image>" is not
    // taken for a picture.
    size_t end = open + 1;
    while (end < svg.size() && isNameChar(svg[end])) ++end;
    const std::string name = svg.substr(open + 1, end - open - 1);
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The '>' that ends the tag starting at `open`, past any '>' inside a quoted value; npos when none.
size_t tagEnd(const std::string& svg, size_t open) {
    char quote = 0;
    for (size_t i = open + 1; i < svg.size(); ++i) {
        if (quote) {
            if (svg[i] == quote) quote = 0;
        } else if (svg[i] == '"' || svg[i] == '\'') {
            quote = svg[i];
        } else if (svg[i] == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// Where the value of the tag's href (of any prefix) starts and ends; npos when it has none.
std::pair<size_t, size_t> hrefValue(const std::string& svg, size_t open, size_t close) {
    // Goes on past matches that are not the attribute: "data-href" fails the test on the character
    // before it, while "xlink:href" passes. For <image href="a.png"> starting at 0, "href" is at 7
    // and the result is {13, 18}, the value without its quotes.
    for (size_t at = svg.find("href", open); at != std::string::npos && at < close; at = svg.find("href", at + 4)) {
        const char before = svg[at - 1];
        if (!std::isspace(static_cast<unsigned char>(before)) && before != ':') continue;
        size_t i = at + 4;
        while (i < close && std::isspace(static_cast<unsigned char>(svg[i]))) ++i;
        if (i >= close || svg[i] != '=') continue;
        ++i;
        while (i < close && std::isspace(static_cast<unsigned char>(svg[i]))) ++i;
        if (i >= close || (svg[i] != '"' && svg[i] != '\'')) continue;
        const size_t end = svg.find(svg[i], i + 1);
        if (end == std::string::npos || end > close) continue;
        return {i + 1, end};
    }
    return {std::string::npos, std::string::npos};
}

std::string mimeType(const std::string& bytes) {
    if (bytes.starts_with("\x89PNG")) return "image/png";
    if (bytes.starts_with("\xFF\xD8")) return "image/jpeg";
    return {};
}

}  // namespace

std::string TemplatePictures::dataLink(const std::string& link, const fs::path& folder, const std::string& label) {
    const std::string where = label + ": <image> \"" + link + "\": ";
    // The link is checked before it is joined, since an absolute path on the right of the "/"
    // operator would replace the folder.
    if (const std::string problem = rt::ModuleFile::pathProblem(link); !problem.empty())
        throw std::runtime_error(where + problem + " (pictures come from the source folder)");
    const fs::path file = folder / link;
    if (!fs::is_regular_file(file)) throw std::runtime_error(where + file.string() + " is missing");
    const std::string bytes = FileIO::read(file);
    const std::string mime = mimeType(bytes);
    if (mime.empty()) throw std::runtime_error(where + "not a PNG or JPEG picture");
    try {
        // The decoded picture is dropped; reading it only proves that the file is more than a
        // correct signature. The original bytes are what gets embedded.
        PageRaster::read(file);
    } catch (const std::exception& e) {
        throw std::runtime_error(where + "cannot be read: " + e.what());
    }
    // GLib allocates this string, so it has to be released with g_free once it has been copied
    // into the result.
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = "data:" + mime + ";base64," + base64;
    g_free(base64);
    return out;
}

std::string TemplatePictures::inlined(const std::string& svg, const fs::path& folder, const std::string& label) {
    std::string out;
    // Offset of the first input character not yet in the output. It moves only when a link is
    // replaced, so skipped tags are copied along with the text around them.
    size_t copied = 0;
    for (size_t open = svg.find('<'); open != std::string::npos; open = svg.find('<', open + 1)) {
        if (svg.compare(open, 4, "<!--") == 0) {  // a commented-out picture is not drawn
            open = svg.find("-->", open);
            // An unclosed comment or tag ends the scan without an error, and the rest of the
            // template is copied unchanged.
            if (open == std::string::npos) break;
            continue;
        }
        if (localName(svg, open) != "image") continue;
        const size_t close = tagEnd(svg, open);
        if (close == std::string::npos) break;
        const auto [begin, end] = hrefValue(svg, open, close);
        if (begin == std::string::npos) continue;
        const std::string link = svg.substr(begin, end - begin);
        // Links that already hold data, or that contain "{{", stay as written and no file is
        // looked up for them.
        if (link.starts_with("data:") || link.find("{{") != std::string::npos) continue;
        out.append(svg, copied, begin - copied);
        out += dataLink(link, folder, label);
        // Continues at the closing quote: with the value at {13, 18}, characters 0 to 12 precede
        // the data link and the copy resumes at 18.
        copied = end;
    }
    return out + svg.substr(copied);
}

}  // namespace publish
