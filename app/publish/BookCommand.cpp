/*
 * Runs the book command: parses two positional arguments, the source and the output folder, fills
 * the builder's options from the rest and prints a one-line summary. Errors pass to the caller as
 * exceptions.
 */
#include <iostream>

#include "app/publish/Arguments.h"
#include "app/publish/BookBuilder.h"
#include "app/publish/Command.h"
#include "app/publish/ConfigCheck.h"

namespace publish {

int runBook(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {"ext", "width", "height", "format", "thumb-height"}, {"force"});
    BookBuilder::Options options;
    options.dataExtension = a.option("ext").value_or(options.dataExtension);
    options.replace = a.flag("force");
    // 0 means "not given" to the builder. It can't be typed, as wholeNumber accepts 1 and up.
    options.width = a.wholeNumber("width", 0, ConfigCheck::kMaxSide);
    options.height = a.wholeNumber("height", 0, ConfigCheck::kMaxSide);
    options.pictureFormat = a.option("format").value_or(options.pictureFormat);
    options.thumbHeight = a.wholeNumber("thumb-height", options.thumbHeight, 1024);
    const BookBuilder::Summary made = BookBuilder::build(a.at(0), a.at(1), options);
    std::cout << a.at(1) << ": " << made.pages << " pages, " << made.files << " files\n";
    return 0;
}

}  // namespace publish
