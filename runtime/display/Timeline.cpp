/*
 * Answers label lookups by scanning the whole list, so labels need no frame order.
 */
#include "runtime/display/Timeline.h"

namespace rt {

int Timeline::frameOfLabel(std::string_view name) const {
    for (const FrameLabel& l : labels)
        if (l.name == name) return l.frame;
    return 0;
}

std::string Timeline::labelAt(int frame, bool orEarlier) const {
    const FrameLabel* best = nullptr;
    for (const FrameLabel& l : labels) {
        bool fits = orEarlier ? l.frame <= frame : l.frame == frame;
        // The strict > keeps the first listed label when several share a frame.
        if (fits && (!best || l.frame > best->frame)) best = &l;
    }
    return best ? best->name : std::string();
}

}  // namespace rt
