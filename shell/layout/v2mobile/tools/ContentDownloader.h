#pragma once

#include <functional>

namespace shell {

// Finds where the book's data lies before the engine starts: under the data path, else in
// application storage under books/<bookName>/ (the data path then moves there). The download of a
// book that is on neither place is not built yet: such a book ends the start with a plain message
// naming both places, instead of waiting for ever.
class ContentDownloader {
public:
    // Calls `callback` once the engine config is found.
    static void checkIfShouldDownload(std::function<void()> callback);
};

}  // namespace shell
