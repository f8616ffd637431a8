/*
 * Collects a fetch's forwarded chunks in one buffer that readBytes() takes from the front, during
 * the load or after it. The end of the load leaves unread bytes in place; the next load() clears
 * them.
 */
#include "runtime/loading/URLStream.h"

#include "runtime/values/Errors.h"

namespace rt {

void URLStream::load(const URLRequest& request) {
    close();
    buffer_.clear();
    setCounts(0, 0);
    job_ = startFetch(
        request, options_, FetchRelay::Bytes::Forward,
        [this](std::string error, std::string) { finish(std::move(error)); },
        [this](std::string chunk) { buffer_ += chunk; });
}

void URLStream::close() {
    if (job_) job_->cancel();
    job_.reset();
}

std::string URLStream::readBytes(size_t length) {
    if (length > buffer_.size())
        throw RangeError("URLStream: " + std::to_string(length) + " bytes asked, " + std::to_string(buffer_.size()) +
                         " available");
    std::string out;
    // With 10 bytes buffered, 4 returns the first four and leaves six, while 0 returns all ten.
    if (length == 0) {
        out.swap(buffer_);
    } else {
        out = buffer_.substr(0, length);
        buffer_.erase(0, length);
    }
    return out;
}

void URLStream::finish(std::string error) {
    job_.reset();
    dispatchEnd(error);
}

}  // namespace rt
