#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/EventDispatcher.h"
#include "runtime/loading/FetchEvents.h"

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
    // Dispatches "complete" when `error` is empty, else "ioError" with it.
    void dispatchEnd(const std::string& error);

private:
    uint64_t bytesLoaded_ = 0;
    uint64_t bytesTotal_ = 0;
};

}  // namespace rt
