// The page curl's bitmap copies on mobile: made one page a second while the book is still, shown
// while pages turn, freed when their pages leave the spread.
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"

namespace engine {

namespace {

constexpr double kIdleRecheckIntervals = 6;

}  // namespace

// A single timer drives the caching, and killing it first keeps two chains of calls from running
// side by side.
void PageFlip::restartPrecache(double delayMs) {
    precacheTimer_.kill();
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    precacheTimer_ = zentrik::TimeOut(delayMs, [weak] {
        if (auto flip = weak.lock(); flip && !flip->ended_) flip->precache();
    });
}

// Makes one copy at most per call, taking the above, front and back slots in that order, then
// rearms itself. With nothing left to copy it still looks again after six intervals, to find pages
// that have since entered a slot.
void PageFlip::precache() {
    for (const auto& page : {above_.left, above_.right, front_.left, front_.right, back_.left, back_.right}) {
        if (!page || page->cached()) continue;
        page->precache();
        restartPrecache(kPrecacheIntervalMs);
        return;
    }
    restartPrecache(kIdleRecheckIntervals * kPrecacheIntervalMs);
}

// No side means both. A one-sided call still shows both front pages, as the whole spread stays in
// view beside the turning page.
void PageFlip::rasterize(std::optional<CornerLocation> side) {
    if (mobile()) decacheTimer_.kill();
    const bool left = !side || side->left();
    const bool right = !side || side->right;
    auto show = [](const std::shared_ptr<Page>& page) {
        if (page) page->rasterize();
    };
    if (left)
        for (const auto& page : {above_.left, front_.right, front_.left, back_.left}) show(page);
    if (right) {
        show(above_.right);
        if (!left) {
            show(front_.left);
            show(front_.right);
        }
        show(back_.right);
    }
}

// The pages now in slots are handed to cleanCache as the ones to keep.
void PageFlip::derasterize() {
    std::vector<std::shared_ptr<PageCore>> kept;
    forEachSlot([&kept](const std::shared_ptr<Page>& page) { kept.push_back(page); });
    Page::cleanCache(kept);
}

// Restarting the wait with a new turn puts the clean-up off until the turns pause.
void PageFlip::restartDecache() {
    decacheTimer_.kill();
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    decacheTimer_ = zentrik::TimeOut(kDecacheIntervalMs, [weak] {
        if (auto flip = weak.lock(); flip && !flip->ended_) flip->derasterize();
    });
}

}  // namespace engine
