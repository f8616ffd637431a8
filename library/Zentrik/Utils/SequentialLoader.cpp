/*
 * Runs queued loads one at a time, the head of queue_ being the one that loads. push hooks the
 * loader's events and starts it if the queue was empty; its end or failure marks the head as
 * ended, and a timer then calls advance, which drops it and starts the next. A watchdog, put off
 * by each sign of progress, closes a load that stalls. Callbacks name an entry by its serial and
 * check isRunning, so late events of an entry that has ended or left do nothing.
 */
#include "library/Zentrik/Utils/SequentialLoader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>

#include "runtime/events/Event.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/LoadEvent.h"
#include "runtime/loading/ProgressEvent.h"

namespace zentrik {

namespace {

// "[object DynamicLoader]": the loader's class without its namespace.
std::string textForm(const DynamicLoader& loader) {
    const char* mangled = typeid(loader).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the raw type name if demangling fails. The text is copied before the buffer,
    // which __cxa_demangle allocates with malloc, is freed. Further down, zentrik::DynamicLoader
    // is cut to DynamicLoader.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    const size_t colon = name.rfind("::");
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return "[object " + name + "]";
}

std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

SequentialLoader::SequentialLoader(std::shared_ptr<rt::ClassDomain> domain, LogFunc log)
    : domain_(domain ? std::move(domain) : rt::ClassDomain::system()), logFunc_(std::move(log)) {}

SequentialLoader::~SequentialLoader() {
    // Timers and listeners hold this, so both are taken off here; loads still running are not
    // closed.
    advanceTimer_.kill();
    watchdog_.kill();
    while (!queue_.empty()) take(queue_.begin());
}

void SequentialLoader::push(std::shared_ptr<DynamicLoader> loader, rt::URLRequest request) {
    Entry entry{std::move(loader), std::move(request), nextSerial_++};
    rt::LoaderInfo& info = *entry.loader->contentLoaderInfo();
    const uint64_t serial = entry.serial;
    // Hooked before the start, so that a load that ends inside startLoad is heard. The serial
    // stands in for the entry, which may move in the queue or share its loader with another.
    entry.onComplete = info.addEventListener(rt::Event::COMPLETE, [this, serial](rt::Event&) { loadEnded(serial); });
    entry.onFailure = info.addEventListener(rt::IOErrorEvent::IO_ERROR, [this, serial](rt::Event&) { loadEnded(serial); });
    entry.onOpen = info.addEventListener(rt::LoadEvent::OPEN, [this, serial](rt::Event&) { loadProgressed(serial); });
    entry.onProgress = info.addEventListener(rt::ProgressEvent::PROGRESS, [this, serial](rt::Event&) { loadProgressed(serial); });
    queue_.push_back(std::move(entry));
    // A head that has ended but still waits for advance counts too, so the new entry then waits
    // for that timer.
    if (queue_.size() == 1) start(queue_.front());
}

bool SequentialLoader::inQueue(const std::shared_ptr<DynamicLoader>& loader) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.loader == loader; });
}

void SequentialLoader::clear(const LoaderList& exception) {
    for (size_t i = 0; i < queue_.size();) {
        const Entry& entry = queue_[i];
        log(std::to_string(i) + "  " + entry.loader->field("id").toString() + "  object  " + textForm(*entry.loader));
        const bool excepted = std::find(exception.begin(), exception.end(), entry.loader) != exception.end();
        if (entry.started || excepted) {
            ++i;
            continue;
        }
        // Taken out first, so that events from closing no longer reach the queue. i stays, as the
        // next entry moves into its place: with A running, removing B at 1 brings C to 1.
        cancel(*take(queue_.begin() + std::ptrdiff_t(i)).loader);
    }
}

void SequentialLoader::close(const std::shared_ptr<DynamicLoader>& loader) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.loader == loader; });
    if (it != queue_.end()) closeEntry(it->serial, CLOSED);
}

std::shared_ptr<DynamicLoader> SequentialLoader::currentLoader() const {
    return !queue_.empty() && queue_.front().started ? queue_.front().loader : nullptr;
}

void SequentialLoader::start(Entry& entry) {
    // Set before startLoad, since events that arrive during it count only if isRunning holds.
    entry.started = true;
    const uint64_t serial = entry.serial;
    watchdog_.kill();
    if (stallTimeoutMs_ > 0) {
        const std::string reason = "SequentialLoader gave up on a load without progress for " +
                                   rt::Value::numberToString(stallTimeoutMs_) + " ms: " + entry.request.url;
        watchdog_ = TimeOut(stallTimeoutMs_, [this, serial, reason] { giveUp(serial, reason); });
    }
    try {
        entry.loader->startLoad(entry.request, rt::LoaderContext{domain_});
    } catch (...) {
        // Failed later, as an event of its own, so that the owner's listeners hear it.
        const std::string reason = "SequentialLoader could not start a load: " + errorText(std::current_exception());
        watchdog_.kill();
        watchdog_ = TimeOut(0, [this, serial, reason] { giveUp(serial, reason); });
    }
}

void SequentialLoader::loadEnded(uint64_t serial) {
    if (!isRunning(serial)) return;
    // Marked but left in the queue until advance, so inQueue and currentLoader still report it
    // meanwhile.
    queue_.front().ended = true;
    watchdog_.kill();
    scheduleAdvance(kAdvanceDelayMs);
}

void SequentialLoader::loadProgressed(uint64_t serial) {
    if (isRunning(serial)) watchdog_.ping();
}

void SequentialLoader::giveUp(uint64_t serial, const std::string& reason) {
    if (!isRunning(serial)) return;
    log(reason);
    closeEntry(serial, reason);
}

void SequentialLoader::closeEntry(uint64_t serial, const std::string& reason) {
    const bool running = isRunning(serial);
    // The serial must be in the queue here. This copy keeps the loader alive even if a listener
    // changes the queue.
    std::shared_ptr<DynamicLoader> loader = find(serial)->loader;
    double advanceDelay = kAdvanceDelayMs;
    if (running) {
        // Marked first: the event below also reaches loadEnded, which then ignores it, and the
        // advance is scheduled once, at the end.
        queue_.front().ended = true;
        watchdog_.kill();
        try {
            loader->contentLoaderInfo()->dispatchEvent(rt::IOErrorEvent(rt::IOErrorEvent::IO_ERROR, reason));
        } catch (...) {
            // A throwing listener changes only the delay; the load is still closed and the queue
            // goes on.
            advanceDelay = kAdvanceAfterErrorMs;
        }
    }
    try {
        loader->closeLoad();
    } catch (...) {
        // A load that cannot be closed is dropped all the same.
    }
    // The failure listeners may have changed the queue; the entry is looked up again.
    if (auto it = find(serial); it != queue_.end()) take(it);
    // Closing a waiting entry leaves the running load alone, and an ended head already has its
    // advance scheduled.
    if (running) scheduleAdvance(advanceDelay);
}

// Drops the head when its load has ended, then starts the new head unless it runs already (a push
// onto the queue that a close emptied starts at once, and is not started twice).
void SequentialLoader::advance() {
    if (!queue_.empty() && queue_.front().ended) take(queue_.begin());
    if (!queue_.empty() && !queue_.front().started) start(queue_.front());
}

void SequentialLoader::scheduleAdvance(double ms) {
    advanceTimer_.kill();
    advanceTimer_ = TimeOut(ms, [this] { advance(); });
}

SequentialLoader::Iterator SequentialLoader::find(uint64_t serial) {
    return std::find_if(queue_.begin(), queue_.end(), [serial](const Entry& e) { return e.serial == serial; });
}

bool SequentialLoader::isRunning(uint64_t serial) const {
    if (queue_.empty()) return false;
    const Entry& head = queue_.front();
    return head.serial == serial && head.started && !head.ended;
}

SequentialLoader::Entry SequentialLoader::take(Iterator it) {
    // Moved out before the erase, which destroys the slot; the caller gets the loader and decides
    // whether to close it.
    Entry entry = std::move(*it);
    queue_.erase(it);
    rt::LoaderInfo& info = *entry.loader->contentLoaderInfo();
    info.removeEventListener(entry.onComplete);
    info.removeEventListener(entry.onFailure);
    info.removeEventListener(entry.onOpen);
    info.removeEventListener(entry.onProgress);
    return entry;
}

void SequentialLoader::cancel(DynamicLoader& loader) {
    try {
        loader.closeLoad();
        loader.unloadContent();
    } catch (...) {
        log("SequentialLoader when closing loader.. " + errorText(std::current_exception()));
    }
}

void SequentialLoader::log(const std::string& text) const {
    if (logFunc_) logFunc_(text);
}

}  // namespace zentrik
