#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/loading/URLRequest.h"
#include "runtime/modules/ClassDomain.h"

namespace zentrik {

// Runs the loads of its loaders one at a time, in push order. A push onto an idle queue starts at
// once; each further load starts 5 ms after the one before it completed or failed. The queue sends
// no events: owners listen to their own loaders' contentLoaderInfo().
//
// A load that throws as it starts fails (its "ioError" comes as an event of its own), and a load
// that reports no progress for stallTimeout() is closed and fails, so no stalled load holds the
// queue for good; a load that keeps making progress runs as long as it needs (a large page on a
// slow link). The queue listens to a loader only while its entry is queued.
class SequentialLoader : public rt::EventDispatcher {
public:
    // The ioError text of a load that its owner closed: no failure of the file.
    static constexpr const char* CLOSED = "SequentialLoader closed the load";

    using LogFunc = std::function<void(const std::string&)>;
    using LoaderList = std::vector<std::shared_ptr<DynamicLoader>>;

    static constexpr double kAdvanceDelayMs = 5;
    // The advance after a close whose failure event raised an error.
    static constexpr double kAdvanceAfterErrorMs = 25;
    static constexpr double kDefaultStallTimeoutMs = 60000;

    // Loaded code goes to `domain` (the system domain when none is given).
    explicit SequentialLoader(std::shared_ptr<rt::ClassDomain> domain = nullptr, LogFunc log = {});
    ~SequentialLoader() override;

    // Queues the loader; onto an idle queue its load starts during the call.
    void push(std::shared_ptr<DynamicLoader> loader, rt::URLRequest request);
    // True while the loader is in an entry: loading, waiting, or ended with its advance pending.
    bool inQueue(const std::shared_ptr<DynamicLoader>& loader) const;
    // Cancels and drops every waiting loader not listed in `exception` (matched by identity); the
    // loader whose load started stays, also when it has ended and waits for its advance.
    void clear(const LoaderList& exception = {});
    // Cancels the loader and drops its entry. A running load fails first ("ioError" on its info),
    // and the loader that followed it starts one advance later.
    void close(const std::shared_ptr<DynamicLoader>& loader);

    // The head's loader once its load started; nullptr when idle.
    std::shared_ptr<DynamicLoader> currentLoader() const;
    const std::shared_ptr<rt::ClassDomain>& domain() const { return domain_; }
    // How long the running load may go without "open", "progress" or an end.
    double stallTimeout() const { return stallTimeoutMs_; }
    // For loads started from now on; 0 or less: no time-out.
    void setStallTimeout(double ms) { stallTimeoutMs_ = ms; }

private:
    struct Entry {
        std::shared_ptr<DynamicLoader> loader;
        rt::URLRequest request;
        uint64_t serial = 0;
        rt::ListenerId onComplete = 0;
        rt::ListenerId onFailure = 0;
        rt::ListenerId onOpen = 0;
        rt::ListenerId onProgress = 0;
        bool started = false;
        bool ended = false;  // completed or failed; dropped at the next advance
    };
    using Iterator = std::deque<Entry>::iterator;

    void start(Entry& entry);
    void loadEnded(uint64_t serial);
    void loadProgressed(uint64_t serial);
    void giveUp(uint64_t serial, const std::string& reason);
    // Closes the entry's load; a running one fails first with `reason` as its error text.
    void closeEntry(uint64_t serial, const std::string& reason);
    void advance();
    void scheduleAdvance(double ms);
    Iterator find(uint64_t serial);
    bool isRunning(uint64_t serial) const;
    // Takes the entry out of the queue and stops listening to its loader.
    Entry take(Iterator it);
    void cancel(DynamicLoader& loader);
    void log(const std::string& text) const;

    std::shared_ptr<rt::ClassDomain> domain_;
    LogFunc logFunc_;
    std::deque<Entry> queue_;
    uint64_t nextSerial_ = 1;
    double stallTimeoutMs_ = kDefaultStallTimeoutMs;
    TimeOut advanceTimer_;
    TimeOut watchdog_;  // fails the running load: a stall, or a refused start
};

}  // namespace zentrik
