#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/time/Scheduler.h"
#include "runtime/loading/HTTPStatusEvent.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/ProgressEvent.h"

// Helpers for tests whose work runs on real worker threads.
namespace rt::test {

// Runs the main loop's posted work in real time until `done` holds or `limitMs` passes.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        Scheduler::instance().runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        Scheduler::instance().waitForWork(5);
    }
}

// Runs posted work for `ms` of real time (to see that nothing more comes).
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Records the loading events a dispatcher sends. Listeners point at the log: it must outlive them.
struct LoadEventLog {
    static constexpr const char* kTypes[] = {"open", "httpStatus", "progress", "init", "complete", "ioError", "unload"};

    void attach(EventDispatcher& d) {
        for (const char* type : kTypes)
            d.addEventListener(type, [this](Event& e) {
                types.push_back(e.type());
                if (auto* p = dynamic_cast<ProgressEvent*>(&e))
                    progress.emplace_back(p->bytesLoaded(), p->bytesTotal());
                if (auto* s = dynamic_cast<HTTPStatusEvent*>(&e)) status = s->status();
                if (auto* io = dynamic_cast<IOErrorEvent*>(&e)) errorText = io->text();
            });
    }

    // Forgets what was heard; the listeners stay.
    void clear() {
        types.clear();
        progress.clear();
        status = 0;
        errorText.clear();
    }

    int count(const std::string& type) const { return int(std::count(types.begin(), types.end(), type)); }
    bool ended() const { return count("complete") + count("ioError") > 0; }
    // The types in order, with runs of progress shown once.
    std::string summary() const {
        std::string out;
        for (size_t i = 0; i < types.size(); ++i) {
            if (i > 0 && types[i] == "progress" && types[i - 1] == "progress") continue;
            out += (out.empty() ? "" : ",") + types[i];
        }
        return out;
    }

    std::vector<std::string> types;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    int status = 0;
    std::string errorText;
};

}  // namespace rt::test
