#pragma once

#include <map>
#include <string>

#include <pugixml.hpp>

namespace publish {

// What the engine config says about a book's pages: how many, how large, and how their files are
// named (pattern, zero-padded page number plus pagesOffset, extension; an exception's filename
// replaces the whole name).
class BookLayout {
public:
    // Throws std::runtime_error when the config has no usable page count, size or extension.
    explicit BookLayout(const pugi::xml_node& config);

    int pages() const { return pages_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& ext() const { return ext_; }

    // The file name of page `page` without its extension.
    std::string fileName(int page) const;

private:
    int pages_ = 0, width_ = 0, height_ = 0, digits_ = 0, pagesOffset_ = 0;
    std::string pattern_, ext_;
    std::map<int, std::string> exceptionNames_;  // the last exception of a page counts
};

}  // namespace publish
