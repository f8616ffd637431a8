#pragma once

#include <memory>
#include <string>

#include "runtime/loading/LoadJob.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/LoadingDispatcher.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

enum class URLLoaderDataFormat { Text, Binary };

// Loads a whole resource into memory. Dispatches "open", "httpStatus" (HTTP only), "progress", and
// then exactly one of "complete" or "ioError" for every load, all from the main loop. The loader may
// die mid-load: what its worker finishes later is dropped.
class URLLoader : public LoadingDispatcher {
public:
    explicit URLLoader(URLLoaderDataFormat format = URLLoaderDataFormat::Text) : format_(format) {}

    URLLoaderDataFormat dataFormat() const { return format_; }
    void setDataFormat(URLLoaderDataFormat f) { format_ = f; }
    LoadOptions& options() { return options_; }

    // A running load is closed first.
    void load(const URLRequest& request);
    // Cancels the running load: it dispatches nothing more.
    void close();
    bool loading() const { return job_ != nullptr; }
    // Set at "complete": the bytes, or for text the UTF-8 text without a byte-order mark.
    const std::string& data() const { return data_; }

private:
    void finish(std::string error, std::string bytes);

    URLLoaderDataFormat format_;
    LoadOptions options_;
    std::string data_;
    std::shared_ptr<LoadJob> job_;
};

}  // namespace rt
