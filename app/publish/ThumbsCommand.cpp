/*
 * Decodes a book's stored config, finds each page's picture file through the layout, and writes a
 * scaled copy as that page's thumbnail. Problems are thrown as exceptions, which end the command.
 * Thumbnails are written one by one straight into the book folder, so those made before a failure
 * stay there.
 */
#include <pugixml.hpp>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "app/publish/Arguments.h"
#include "app/publish/BookLayout.h"
#include "app/publish/Command.h"
#include "app/publish/ConfigCheck.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/PageRaster.h"
#include "engine/ConfigCodec.h"
#include "runtime/display/BitmapData.h"

namespace publish {

namespace fs = std::filesystem;

// The thumbnails of a book folder, from its stored config's page files.
int runThumbs(const std::vector<std::string>& args) {
    const Arguments a(args, 1, {"height", "ext"});
    const int height = a.wholeNumber("height", 120, 2048);
    const fs::path book = a.at(0);
    const fs::path stored = book / ("config." + a.option("ext").value_or("dat"));
    // Declared before the layout that is built from its root element, so it outlives the layout.
    pugi::xml_document doc;
    ConfigCheck::parse(doc, engine::ConfigCodec::decode(ConfigModule::read(stored)), stored.string());
    const BookLayout layout(doc.document_element(), stored.string());
    // A remote book is refused before the loop, so no thumbnail is written for it.
    if (layout.remote()) throw std::runtime_error(stored.string() + ": <remoteFolder>: the pages are not in the book folder");
    for (int i = 0; i < layout.pages(); ++i) {
        // Page numbers count from 0 here and in the error message below, so the first page is
        // reported as page 0.
        const std::optional<std::string> normal = layout.files(i).normal;
        if (!normal)
            throw std::runtime_error(stored.string() + ": page " + std::to_string(i) + " is not made from a file");
        PageRaster::write(*PageRaster::scaledToHeight(*PageRaster::read(book / *normal), height),
                          book / BookLayout::thumbnailFile(i));
    }
    std::cout << (book / "data/thumbs").string() << ": " << layout.pages() << " thumbnails " << height
              << " pixels high\n";
    return 0;
}

}  // namespace publish
