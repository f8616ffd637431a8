#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/page/PageProperties.h"

namespace engine {

// How a page's files are named: <data folder>/<N|L|V>/<pattern><zero fill><number>.<ext>, where the
// data folder is "data" under the data path, or `remoteFolder` + "/data" when the config names one,
// and an exception's file name replaces the whole name. Names that would leave the book's folder
// are refused.
class PageFileName {
public:
    // The name without folder or extension.
    static std::string fileName(const PageProperties& prop, const std::string& exceptionFilename);
    static std::string dataFolder(const std::string& dataPath, const std::string& remoteFolder);
    // The path of the page's file of `size` ("N", "L", "V"); none for another size, or when the
    // remote folder, the name or the extension would leave the book's folder (`refused` then tells
    // which part).
    static std::optional<std::string> path(const PageProperties& prop, const std::string& exceptionFilename,
                                           const std::string& dataPath, std::string_view size,
                                           std::string* refused = nullptr);
    // A piece joined under a folder stays inside it: not absolute (no leading "/", no scheme or
    // drive with ":"), no ".." segment, no backslash, no control character.
    static bool staysInside(std::string_view piece);
    // A remote folder is a folder inside the book, or an http or https address whose path stays
    // below its host (the runtime loads both); no other scheme.
    static bool remoteFolderAllowed(std::string_view folder);
    // Whether the local file at `path` (as path() gives it), with every symbolic link followed, lies
    // inside the book's folder: the remote folder when the config names one, else the data path (the
    // working folder when empty). Addresses that name no local file (http) are not looked into.
    static bool landsInsideBook(const std::string& path, const std::string& dataPath, const std::string& remoteFolder);
};

}  // namespace engine
