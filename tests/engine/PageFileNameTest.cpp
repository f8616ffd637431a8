/*
 * Checks how a page record becomes a file name and then a path, mostly through a table whose rows
 * each alter one default record. The name is the exception filename if there is one, otherwise the
 * pattern followed by the padded sum of page and offset. The path puts a base folder, "data" and
 * the size in front of it and the extension behind. No value comes back for an unknown size or a
 * refused part, and only a refusal fills the extra output string.
 */
#include "engine/page/PageFileName.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace engine {
namespace {

// Config pattern p, digits 3, pagesOffset 1, ext jpg, no data path.
PageProperties book(int page) {
    // Pages count from 0, so with offset 1 page 9 is named p010. Fields not set here keep the
    // defaults of PageProperties.
    PageProperties p;
    p.page = page;
    p.pattern = "p";
    p.zeroPad = 3;
    p.ext = "jpg";
    p.pagesOffset = 1;
    return p;
}

// One row of the path table. config edits the default record before the call, an empty
// exceptionFilename means the numbered name is used, and an expected nullopt means that no path
// may come back.
struct PathCase {
    const char* what;
    int page;
    std::function<void(PageProperties&)> config;
    const char* exceptionFilename;
    const char* dataPath;
    const char* size;
    std::optional<std::string> expected;
};

// The name's number is computed in 64 bits and its padding is bounded, whatever the record holds.
TEST(PageFileName, NumbersAtTheEndsOfTheirRangeGiveShortExactNames) {
    PageProperties p = book(2147483647);
    // The sum 4294967294 does not fit a signed 32-bit integer. Its ten digits exceed the padding
    // of 3, so no zeros are added.
    p.pagesOffset = 2147483647;
    EXPECT_EQ("p4294967294", PageFileName::fileName(p, ""));
    p = book(5);
    // Page 5 plus offset 1 is 6, which gets eleven zeros in front instead of 99999.
    p.zeroPad = 100000;
    EXPECT_EQ("p000000000006", PageFileName::fileName(p, "")) << "padded to 12 digits at most";
}

TEST(PageFileName, PathTable) {
    // For rows that use the default record unchanged.
    auto none = [](PageProperties&) {};
    // Some rows pin down less obvious rules. Padding counts digits and not the minus sign, so -1
    // padded to 3 becomes "00-1". A number longer than the padding is kept whole: 1233 plus 1
    // gives p1234. A remote folder replaces the data path instead of being joined to it. An http
    // or https address is accepted in either letter case if it names a host and has no step
    // upwards, while ".." counts as a step only when it is a whole path segment, so "cover..v2"
    // passes.
    const PathCase cases[] = {
        {"normal", 9, none, "", "", "N", "data/N/p010.jpg"},
        {"first page", 0, none, "", "", "N", "data/N/p001.jpg"},
        {"high resolution", 9, none, "", "", "L", "data/L/p010.jpg"},
        {"vector", 9, none, "", "", "V", "data/V/p010.jpg"},
        {"another size", 9, none, "", "", "X", std::nullopt},
        {"digits empty", 9, [](PageProperties& p) { p.zeroPad.reset(); }, "", "", "N", "data/N/p10.jpg"},
        {"digits 0", 9, [](PageProperties& p) { p.zeroPad = 0; }, "", "", "N", "data/N/p10.jpg"},
        {"more digits than asked", 1233, none, "", "", "N", "data/N/p1234.jpg"},
        {"digits 5", 41, [](PageProperties& p) { p.zeroPad = 5; }, "", "", "N", "data/N/p00042.jpg"},
        {"no offset", 9, [](PageProperties& p) { p.pagesOffset = 0; }, "", "", "N", "data/N/p009.jpg"},
        {"offset -1 on page 0", 0, [](PageProperties& p) { p.pagesOffset = -1; }, "", "", "N", "data/N/p00-1.jpg"},
        {"no pattern", 9, [](PageProperties& p) { p.pattern.clear(); }, "", "", "N", "data/N/010.jpg"},
        {"module files", 9, [](PageProperties& p) { p.ext = "mod"; }, "", "", "N", "data/N/p010.mod"},
        {"data path", 9, none, "", "books/b1/", "N", "books/b1/data/N/p010.jpg"},
        {"remote folder wins", 9, [](PageProperties& p) { p.remoteFolder = "r"; }, "", "books/b1/", "N",
         "r/data/N/p010.jpg"},
        {"nested remote folder", 9, [](PageProperties& p) { p.remoteFolder = "r/s"; }, "", "", "L",
         "r/s/data/L/p010.jpg"},
        {"exception filename", 4, none, "cover", "", "N", "data/N/cover.jpg"},
        {"exception filename, high res", 4, none, "cover", "", "L", "data/L/cover.jpg"},
        {"exception in a subfolder", 4, none, "front/cover", "", "N", "data/N/front/cover.jpg"},
        // Refused: every part that would leave the book's folder.
        {"absolute remote folder", 9, [](PageProperties& p) { p.remoteFolder = "/etc"; }, "", "", "N", std::nullopt},
        {"remote folder up", 9, [](PageProperties& p) { p.remoteFolder = "../other"; }, "", "", "N", std::nullopt},
        {"remote folder URL", 9, [](PageProperties& p) { p.remoteFolder = "http://host/b"; }, "", "", "N",
         "http://host/b/data/N/p010.jpg"},
        {"remote folder https with a port", 9, [](PageProperties& p) { p.remoteFolder = "HTTPS://host:8080"; }, "", "",
         "L", "HTTPS://host:8080/data/L/p010.jpg"},
        {"remote folder of another scheme", 9, [](PageProperties& p) { p.remoteFolder = "ftp://host/b"; }, "", "", "N",
         std::nullopt},
        {"remote folder URL going up", 9, [](PageProperties& p) { p.remoteFolder = "http://host/b/../../c"; }, "", "",
         "N", std::nullopt},
        {"remote folder URL without a host", 9, [](PageProperties& p) { p.remoteFolder = "https:///etc"; }, "", "", "N",
         std::nullopt},
        {"remote folder backslash", 9, [](PageProperties& p) { p.remoteFolder = "r\\s"; }, "", "", "N", std::nullopt},
        {"exception up", 4, none, "../../secret", "", "N", std::nullopt},
        {"exception up inside", 4, none, "a/../../b", "", "N", std::nullopt},
        {"exception absolute", 4, none, "/etc/passwd", "", "N", std::nullopt},
        {"exception drive", 4, none, "C:\\x", "", "N", std::nullopt},
        {"exception only dots", 4, none, "..", "", "N", std::nullopt},
        {"pattern up", 9, [](PageProperties& p) { p.pattern = "../p"; }, "", "", "N", std::nullopt},
        {"pattern control character", 9, [](PageProperties& p) { p.pattern = std::string("p\n"); }, "", "", "N",
         std::nullopt},
        {"extension up", 9, [](PageProperties& p) { p.ext = "jpg/../../x"; }, "", "", "N", std::nullopt},
        // Dots that stay inside are fine.
        {"dots in a name", 4, none, "cover..v2", "", "N", "data/N/cover..v2.jpg"},
        {"current folder", 9, [](PageProperties& p) { p.remoteFolder = "./r"; }, "", "", "N", "./r/data/N/p010.jpg"},
    };
    for (const PathCase& c : cases) {
        // Each row gets a fresh record, so an edit made by one row cannot reach the next.
        PageProperties prop = book(c.page);
        c.config(prop);
        std::string refused;
        EXPECT_EQ(c.expected, PageFileName::path(prop, c.exceptionFilename, c.dataPath, c.size, &refused)) << c.what;
        // The string must be filled exactly when a part was refused. Row "pattern up" has no path
        // and needs text here; "another size" has no path either but must leave it empty, because
        // an unknown size is not a refusal.
        EXPECT_EQ(!c.expected && std::string(c.size) != "X", !refused.empty()) << c.what << ": the refused part";
    }
}

// The bare name carries no folder, size or extension, and an exception name drops the page number
// as well as the pattern.
TEST(PageFileName, FileNameAloneNamesALibraryClass) {
    EXPECT_EQ("p010", PageFileName::fileName(book(9), ""));
    EXPECT_EQ("cover", PageFileName::fileName(book(9), "cover"));
}

}  // namespace
}  // namespace engine
