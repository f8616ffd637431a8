// The pages the next layouts need, made while the book is still: a landing then lays out pages
// that exist, have their pictures and, where pages are drawn smoothed, their smoothed snapshots,
// instead of making them in the frames that show the landing.
#include <algorithm>
#include <array>

#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"

namespace engine {

void PageFlip::restartPrepare(double delayMs) {
    prepareTimer_.kill();
    toPrepare_.clear();
    auto pagesOf = [this](int spread) {
        const Spreads::Slots s = spreads_.slots(spread);
        return std::array{s.frontLeft, s.frontRight, s.aboveLeft, s.aboveRight, s.backLeft, s.backRight};
    };
    const int here = targetPage();
    const auto shown = pagesOf(Page::oddify(here));
    for (int spread : {Page::oddify(here + 2), Page::oddify(here - 2)}) {
        for (int n : pagesOf(spread)) {
            const bool known = std::find(shown.begin(), shown.end(), n) != shown.end() ||
                               std::find(toPrepare_.begin(), toPrepare_.end(), n) != toPrepare_.end();
            if (n >= 0 && n < setup_.pages && !known) toPrepare_.push_back(n);
        }
    }
    schedulePrepare(delayMs);
}

void PageFlip::schedulePrepare(double delayMs) {
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    prepareTimer_ = zentrik::TimeOut(delayMs, [weak] {
        if (auto flip = weak.lock(); flip && !flip->ended_) flip->prepareNeighbours();
    });
}

void PageFlip::prepareNeighbours() {
    if (toPrepare_.empty()) return;
    // A turn under way keeps its frames; the pass waits until the book is still again.
    if (turning()) {
        schedulePrepare(kPrepareDelayMs);
        return;
    }
    const int n = toPrepare_.front();
    toPrepare_.erase(toPrepare_.begin());
    // The layout gives its pages this setting; given now, a picture that arrives is smoothed at once.
    if (auto page = Page::getPage(n)) page->setAlwaysSmooth(alwaysSmooth());
    if (!toPrepare_.empty()) schedulePrepare(kTickMs);
}

}  // namespace engine
