/*
 * Turns one fetch into events on this object. The handlers from fetchEvents() update the byte
 * counts and then dispatch, startFetch() runs the fetch on a worker with those handlers behind a
 * relay, and the result comes back through the job's channel to `done`. URLLoader and URLStream
 * end the path by calling dispatchEnd() from their `done`.
 */
#include "runtime/loading/LoadingDispatcher.h"

#include "runtime/loading/Fetcher.h"
#include "runtime/loading/HTTPStatusEvent.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadEvent.h"
#include "runtime/loading/ProgressEvent.h"

namespace rt {

// The handlers capture `this`, so they must not run once this object is gone.
FetchEvents LoadingDispatcher::fetchEvents(std::function<void(std::string)> onChunk) {
    FetchEvents events;
    events.httpStatus = [this](int status) { dispatchEvent(HTTPStatusEvent(HTTPStatusEvent::HTTP_STATUS, status)); };
    events.open = [this](uint64_t total) {
        bytesTotal_ = total;
        dispatchEvent(Event(LoadEvent::OPEN));
    };
    events.progress = [this, onChunk = std::move(onChunk)](std::string chunk, uint64_t loaded, uint64_t total) {
        // Counts first, then the bytes, then the event: a "progress" listener finds both the new
        // counts and the new chunk in place.
        setCounts(loaded, total);
        if (onChunk) onChunk(std::move(chunk));
        dispatchEvent(ProgressEvent(ProgressEvent::PROGRESS, loaded, total));
    };
    return events;
}

std::shared_ptr<LoadJob> LoadingDispatcher::startFetch(const URLRequest& request, const LoadOptions& options,
                                                       FetchRelay::Bytes mode,
                                                       std::function<void(std::string, std::string)> done,
                                                       std::function<void(std::string)> onChunk) {
    return LoadJob::start(
        [request, options, mode, events = fetchEvents(std::move(onChunk)), done](const LoadJob::Channel& channel) {
            FetchRelay relay(channel, events, mode);
            std::string error = Fetcher::fetch(request, options, relay).error;
            // Flushed before the end is posted, so that what the relay still holds goes ahead of
            // `done`.
            relay.flush();
            channel.post([done, error = std::move(error), bytes = relay.takeBytes()]() mutable {
                done(std::move(error), std::move(bytes));
            });
        },
        [done, url = request.url](const std::string& reason) { done(url + ": " + reason, {}); });
}

void LoadingDispatcher::dispatchEnd(const std::string& error) {
    if (error.empty())
        dispatchEvent(Event(LoadEvent::COMPLETE));
    else
        dispatchEvent(IOErrorEvent(IOErrorEvent::IO_ERROR, error));
}

}  // namespace rt
