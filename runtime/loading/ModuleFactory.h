#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rt {

class ClassDomain;
class DisplayObject;

// A module as a Loader found it: a file's bytes (read on a worker) or a folder's path.
struct ModuleSource {
    std::string path;   // the file or folder path, an http(s) URL, or empty for loadBytes
    std::string bytes;  // empty for a folder
    bool isFolder = false;
};

// The module's root display object, or why there is none.
struct ModuleResult {
    std::shared_ptr<DisplayObject> root;
    std::string error;
};

// Where a loaded module's classes go.
struct LoaderContext {
    std::shared_ptr<ClassDomain> domain;
};

// Builds a module's display tree; called on the main thread.
using ModuleFactory = std::function<ModuleResult(const ModuleSource&, const LoaderContext&)>;

}  // namespace rt
