#pragma once

#include <filesystem>
#include <string>

namespace publish {

// Makes a book folder, from one of two sources:
// - a folder of page pictures (see PictureSource): each picture fitted into the page box, the
//   config written from the pictures (or from the source's config.xml, whose page count, size and
//   file naming are set), a `text` item for every page with a text file;
// - a readable source with book.xml (see BookSource): each page drawn from the SVG template, a
//   `text` item added to every page that has paragraphs and no text item of its own.
// The book folder holds
//   config.xml and config.<ext>  the engine config, plain and scrambled
//   data/N, data/L               each page at the config's size and at twice that size (a picture
//                                smaller than that: at its own size), named as the config names
//                                page files
//   data/V                       an SVG file (name.svg) of each template page marked vector
//   data/thumbs                  a PNG thumbnail of each page, named by page number + 1
//   the media book.xml lists, settings.<ext> from settings.xml, chapters/chapters.xml
// It is written beside `out` and renamed into place when complete.
class BookBuilder {
public:
    // The reading height of a book made from pictures when no size is given: taller pictures are
    // shrunk to it for data/N, and data/L keeps up to twice as much.
    static constexpr int kReadingHeight = 1024;

    struct Options {
        std::string dataExtension = "dat";
        bool replace = false;           // an existing `out` is replaced
        int width = 0, height = 0;      // pictures: the page size; 0 takes it from the pictures
        std::string pictureFormat = "jpg";  // pictures: the page files' format, jpg or png
        int thumbHeight = 120;          // pictures: the thumbnails' height
    };
    struct Summary {
        int pages = 0;
        int files = 0;
    };

    // Throws std::runtime_error on any failure, leaving `out` as it was.
    static Summary build(const std::filesystem::path& source, const std::filesystem::path& out,
                         const Options& options);
};

}  // namespace publish
