#include "engine/page/SnapshotPacer.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "runtime/process/ProcessState.h"
#include "runtime/time/Scheduler.h"

namespace engine {

namespace {

struct Waiting {
    const void* owner;
    SnapshotPacer::HandOver handOver;
};

struct PacerState {
    bool drawnThisFrame = false;
    std::deque<Waiting> waiting;
};

// Waiting hand-overs hold pictures: they go with the process's other owners, not at static exit.
PacerState& state() { return rt::ProcessState::instance().get<PacerState>(); }

// At the start of a frame that follows one with no snapshot, the next waiting picture goes over;
// once the frame is drawn, the next one may draw a snapshot again.
void listenToFrames() {
    static const bool listening = [] {
        auto& clock = rt::Scheduler::instance();
        clock.addFrameHook(
            rt::FramePhase::Timeline,
            [] {
                auto& s = state();
                while (!s.drawnThisFrame && !s.waiting.empty()) {
                    Waiting next = std::move(s.waiting.front());
                    s.waiting.pop_front();
                    if (next.handOver()) break;
                }
            },
            [] { return !state().waiting.empty(); });
        clock.addFrameHook(rt::FramePhase::Render, [] { state().drawnThisFrame = false; });
        return true;
    }();
    (void)listening;
}

}  // namespace

void SnapshotPacer::arrive(const void* owner, HandOver handOver) {
    listenToFrames();
    auto& s = state();
    if (s.drawnThisFrame || !s.waiting.empty()) {
        drop(owner);
        s.waiting.push_back({owner, std::move(handOver)});
        return;
    }
    handOver();
}

bool SnapshotPacer::waiting(const void* owner) {
    const auto& w = state().waiting;
    return std::any_of(w.begin(), w.end(), [owner](const Waiting& x) { return x.owner == owner; });
}

bool SnapshotPacer::drop(const void* owner) {
    return std::erase_if(state().waiting, [owner](const Waiting& x) { return x.owner == owner; }) > 0;
}

void SnapshotPacer::snapshotDrawn() { state().drawnThisFrame = true; }

void SnapshotPacer::clear() { state().waiting.clear(); }

}  // namespace engine
