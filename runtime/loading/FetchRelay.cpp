/*
 * Counts a fetch's bytes and posts its status, size and progress through the channel, each closure
 * carrying its own copies of the handler and values.
 */
#include "runtime/loading/FetchRelay.h"

namespace rt {

void FetchRelay::httpStatus(int status) {
    channel_.post([fn = events_.httpStatus, status] { fn(status); });
}

void FetchRelay::opened(uint64_t total) {
    total_ = total;
    channel_.post([fn = events_.open, total] { fn(total); });
}

void FetchRelay::received(std::string_view chunk) {
    loaded_ += chunk.size();
    (mode_ == Bytes::Keep ? kept_ : pending_).append(chunk);
    if (std::chrono::steady_clock::now() - lastReport_ >= kProgressInterval) flush();
}

void FetchRelay::flush() {
    // Nothing new means no report, so a last flush() never repeats one and an empty body reports
    // no progress.
    if (loaded_ == reported_) return;
    reported_ = loaded_;
    lastReport_ = std::chrono::steady_clock::now();
    // A body longer than its announced size reports the size it turned out to have.
    const uint64_t total = total_ && total_ < loaded_ ? loaded_ : total_;
    channel_.post([fn = events_.progress, chunk = std::move(pending_), loaded = loaded_, total]() mutable {
        fn(std::move(chunk), loaded, total);
    });
    // A moved-from string has an unspecified value, so it is emptied before the next append.
    pending_.clear();
}

}  // namespace rt
