#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/events/EventDispatcher.h"
#include "runtime/loading/FetchEvents.h"
#include "runtime/loading/FetchRelay.h"
#include "runtime/loading/LoadJob.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

// Base of the objects that report a load: keeps its byte counts and turns what a fetch reports
// into "open", "httpStatus" and "progress" events on itself.
class LoadingDispatcher : public EventDispatcher {
public:
    uint64_t bytesLoaded() const { return bytesLoaded_; }
    // 0 while the size is unknown.
    uint64_t bytesTotal() const { return bytesTotal_; }

protected:
    // Handlers for a fetch that reports here. `onChunk` hears the forwarded bytes before each
    // progress event.
    FetchEvents fetchEvents(std::function<void(std::string)> onChunk = {});
    void setCounts(uint64_t loaded, uint64_t total) {
        bytesLoaded_ = loaded;
        bytesTotal_ = total;
    }
    // Fetches `request` on a worker, reporting here; `done` then hears the error (empty on success)
    // and the kept bytes. Everything arrives through the main loop while the job lives.
    std::shared_ptr<LoadJob> startFetch(const URLRequest& request, const LoadOptions& options, FetchRelay::Bytes mode,
                                        std::function<void(std::string error, std::string bytes)> done,
                                        std::function<void(std::string)> onChunk = {});
    // Dispatches "complete" when `error` is empty, else "ioError" with it.
    void dispatchEnd(const std::string& error);

private:
    uint64_t bytesLoaded_ = 0;
    uint64_t bytesTotal_ = 0;
};

}  // namespace rt
