#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "runtime/loading/LoadJob.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/LoadingDispatcher.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

// Loads a resource as binary that can be read while it arrives: every "progress" event brings new
// bytes. The events and their guarantees are those of URLLoader.
class URLStream : public LoadingDispatcher {
public:
    LoadOptions& options() { return options_; }

    // A running load is closed first; bytes not yet read are dropped.
    void load(const URLRequest& request);
    // Cancels the running load: it dispatches nothing more. Bytes already arrived stay readable.
    void close();
    // From load() until "complete", "ioError" or close().
    bool connected() const { return job_ != nullptr; }

    size_t bytesAvailable() const { return buffer_.size(); }
    // Takes `length` bytes (0: all there are). RangeError when fewer are available.
    std::string readBytes(size_t length = 0);

private:
    void finish(std::string error);

    LoadOptions options_;
    std::string buffer_;
    std::shared_ptr<LoadJob> job_;
};

}  // namespace rt
