#pragma once

#include <map>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "engine/page/PageProperties.h"

namespace publish {

// What a checked engine config says about a book's pages: how many, how large, and which files
// the reader loads for each, named as the engine names them.
class BookLayout {
public:
    // Throws std::runtime_error listing the config's problems (see ConfigCheck), naming `label`.
    explicit BookLayout(const pugi::xml_node& config, const std::string& label = "config");

    int pages() const { return pages_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& ext() const { return page_.ext; }
    bool remote() const { return !page_.remoteFolder.empty(); }

    // The file name of page `page` without its extension.
    std::string fileName(int page) const;
    // The page's files below the book folder that the reader loads ("data/N/p001.jpg"), normal and
    // high-resolution: none for a page whose content is not a file; `refused` is set instead when
    // a name would leave the book folder.
    struct Files {
        std::optional<std::string> normal, large;
        std::string refused;
    };
    Files files(int page) const;
    // The thumbnail of page `page` below the book folder, as the reader's thumbnail strip names it
    // (page number + 1, PNG).
    static std::string thumbnailFile(int page) { return "data/thumbs/" + std::to_string(page + 1) + ".png"; }

private:
    struct Exception {
        std::string filename, source;
    };
    const Exception& exception(int page) const;

    int pages_ = 0, width_ = 0, height_ = 0;
    engine::PageProperties page_;            // what every page shares; `page` is set per call
    std::map<int, Exception> exceptions_;    // the last exception of a page counts
};

}  // namespace publish
