#pragma once

#include <string>

#include "runtime/loading/FetchSink.h"
#include "runtime/loading/LoadOptions.h"
#include "runtime/loading/URLRequest.h"

namespace rt {

// One blocking HTTP(S) transfer through libcurl, on the calling (worker) thread. Follows up to five
// redirects, http and https only. A status of 400 or more, a body shorter than its Content-Length,
// a refused connection and a stall longer than the time-out are all errors.
class HttpFetcher {
public:
    static constexpr long kMaxRedirects = 5;

    // Returns the error text, empty on success.
    static std::string fetch(const std::string& url, const URLRequest& request, const LoadOptions& options,
                             FetchSink& sink);
};

}  // namespace rt
