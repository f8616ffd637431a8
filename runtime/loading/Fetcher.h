#pragma once

#include <string>
#include <string_view>

#include "runtime/loading/FetchSink.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

// Reads a URLRequest's bytes from a file or over HTTP(S). Blocking: worker threads only.
class Fetcher {
public:
    struct Target {
        enum class Kind { File, Http, Unsupported };
        Kind kind;
        std::string location;  // a file path, an http(s) URL, or the URL as given
    };
    struct Outcome {
        std::string error;  // empty on success
        bool folder = false;  // the path named a folder (and the caller accepts folders)
    };

    // Plain paths and file:// URLs become paths (relative ones joined to `baseDirectory`).
    static Target resolve(std::string_view url, std::string_view baseDirectory);
    // Ends with an error, or with every byte handed to `sink`. A folder is an error unless accepted,
    // and then nothing is read; so is any other file that is not a regular one (a FIFO, a device),
    // without waiting for it. A source longer than options.maxBytes is an error once it is seen to be.
    static Outcome fetch(const URLRequest& request, const LoadOptions& options, FetchSink& sink,
                         bool acceptFolder = false);

private:
    static Outcome readFile(const std::string& path, FetchSink& sink, bool acceptFolder);
};

}  // namespace rt
