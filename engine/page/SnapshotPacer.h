#pragma once

#include <functional>

namespace engine {

// Hands page pictures over one smoothed snapshot per frame. A picture whose hand-over draws its
// page's snapshot (a sharpened page-sized drawing) and that arrives when a snapshot has been drawn
// since the last frame waits for the first frame that has drawn none; the others go over at once.
// Pictures that arrive together, as when a go-to passes spreads whose files decode meanwhile,
// thus land in successive frames, as if the later ones had taken a frame longer to decode.
class SnapshotPacer {
public:
    // Hands the picture over; false when there is nothing left to hand over (its page is gone).
    using HandOver = std::function<bool()>;

    // Runs `handOver` now, or keeps it for a later frame.
    static void arrive(const void* owner, HandOver handOver);
    // A hand-over of `owner` is waiting.
    static bool waiting(const void* owner);
    // Forgets the owner's waiting hand-over; true when there was one.
    static bool drop(const void* owner);
    // Told of every snapshot drawn.
    static void snapshotDrawn();
    // Forgets every waiting hand-over.
    static void clear();
};

}  // namespace engine
