/*
 * Keeps a whole fetched resource in memory: load() cancels and clears what came before, and
 * finish() stores the bytes before reporting the end.
 */
#include "runtime/loading/URLLoader.h"

#include <string_view>

namespace rt {

namespace {
constexpr std::string_view kUtf8Bom("\xEF\xBB\xBF", 3);
}

void URLLoader::load(const URLRequest& request) {
    close();
    data_.clear();
    setCounts(0, 0);
    job_ = startFetch(request, options_, FetchRelay::Bytes::Keep,
                      [this](std::string error, std::string bytes) { finish(std::move(error), std::move(bytes)); });
}

void URLLoader::close() {
    if (job_) job_->cancel();
    job_.reset();
}

void URLLoader::finish(std::string error, std::string bytes) {
    // Reset before dispatching, so a listener sees loading() as false and may call load() again.
    job_.reset();
    if (error.empty()) {
        if (format_ == URLLoaderDataFormat::Text && std::string_view(bytes).starts_with(kUtf8Bom)) bytes.erase(0, 3);
        data_ = std::move(bytes);
    }
    dispatchEnd(error);
}

}  // namespace rt
