#pragma once

#include <filesystem>
#include <string>

namespace publish {

// Makes a book folder from a readable source (see BookSource):
//   config.xml and config.<ext>  the engine config, plain and scrambled, with a `text` item (the
//                                page's words, for search) added to every page that has paragraphs
//                                and no text item of its own
//   data/N, data/L               each page drawn at the config's size and at twice that size, named
//                                as the config names page files
//   data/V                       an SVG file (name.svg) of each page marked vector
//   data/thumbs                  a PNG thumbnail of each page, named by page number + 1
//   the media book.xml lists, settings.<ext> from settings.xml, chapters/chapters.xml
class BookBuilder {
public:
    struct Summary {
        int pages = 0;
        int files = 0;
    };

    // `out` must be missing or empty. Throws std::runtime_error on any failure.
    static Summary build(const std::filesystem::path& source, const std::filesystem::path& out,
                         const std::string& dataExtension);
};

}  // namespace publish
