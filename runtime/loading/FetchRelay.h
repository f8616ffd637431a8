#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/loading/FetchEvents.h"
#include "runtime/loading/FetchSink.h"
#include "runtime/loading/LoadJob.h"

namespace rt {

// The worker-side sink of a fetch that reports to the main thread through a job's channel.
// Progress goes out at most every kProgressInterval; flush() sends what is held back.
class FetchRelay : public FetchSink {
public:
    static constexpr std::chrono::milliseconds kProgressInterval{50};
    // Forward: the bytes ride to the main thread with the progress reports. Keep: they stay here.
    enum class Bytes { Forward, Keep };

    FetchRelay(const LoadJob::Channel& channel, FetchEvents events, Bytes bytes)
        : channel_(channel), events_(std::move(events)), mode_(bytes) {}

    bool cancelled() const override { return channel_.cancelled(); }
    void httpStatus(int status) override;
    void opened(uint64_t total) override;
    void received(std::string_view chunk) override;

    // Call once the fetch has ended, before reporting its end.
    void flush();
    // The bytes kept (Keep mode).
    std::string takeBytes() { return std::move(kept_); }
    uint64_t bytesLoaded() const { return loaded_; }

private:
    const LoadJob::Channel& channel_;
    FetchEvents events_;
    Bytes mode_;
    std::string kept_;
    std::string pending_;  // forwarded bytes not yet reported
    uint64_t loaded_ = 0;
    uint64_t reported_ = 0;
    uint64_t total_ = 0;
    std::chrono::steady_clock::time_point lastReport_{};
};

}  // namespace rt
