#pragma once

#include <cstdint>
#include <string_view>

namespace rt {

// The worker-side listener of one fetch; it hears the response as it arrives, on the worker thread.
class FetchSink {
public:
    virtual ~FetchSink() = default;
    // Polled between reads: true stops the fetch.
    virtual bool cancelled() const = 0;
    // HTTP only: the final response's status, before anything else about it.
    virtual void httpStatus(int status) = 0;
    // The source answered and bytes follow; `total` is 0 when the size is unknown.
    virtual void opened(uint64_t total) = 0;
    virtual void received(std::string_view chunk) = 0;
};

}  // namespace rt
