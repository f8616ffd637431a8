#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/publish/PageRaster.h"

namespace publish {

// A book's pages as a folder of page pictures (scans, or a PDF turned into pictures): every PNG
// or JPEG file is one page, in name order with numbers compared by value ("page-2" before
// "page-10"). A text file of the same name ("page-2.txt") holds the page's words for search.
// The folder may also hold `config.xml` (a config to start from), `settings.xml` and
// `chapters.xml` (the table of contents); other files are not read.
class PictureSource {
public:
    struct Page {
        std::filesystem::path picture;
        PageRaster::Size size;
        std::string text;  // UTF-8, empty when the page has no text file
    };

    // Reads the folder, the pictures' sizes and the texts. Throws std::runtime_error naming the
    // file for a folder without pictures, a text file without its picture, two pictures of one
    // name, a picture that is not PNG or JPEG or larger than a page may be, or a text that is
    // not UTF-8 or UTF-16.
    explicit PictureSource(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<Page>& pages() const { return pages_; }
    // The size most pictures have (the first such size in page order when sizes tie).
    PageRaster::Size commonSize() const;

    // Whether `a` comes before `b` in name order, runs of digits compared as numbers.
    static bool nameOrder(const std::string& a, const std::string& b);

private:
    std::filesystem::path folder_;
    std::vector<Page> pages_;
};

}  // namespace publish
