// Turns of the page curl without a hand on the page: next, previous and go-to.
#include <algorithm>

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"
#include "engine/TransitionEvents.h"
#include "runtime/events/Event.h"

namespace engine {

namespace {

constexpr double kGotoSeconds = 0.2, kMobileGotoSeconds = 0.15;
constexpr double kGotoCoverSeconds = 0.5;

}  // namespace

void PageFlip::nextPage() { autoTurn(true); }

void PageFlip::prevPage() { autoTurn(false); }

// Button 1 is the right corner and 0 the left: going forwards gives 1 in a left-to-right book and
// 0 when setup_.rtl is set, and going backwards swaps them.
int PageFlip::gotoCorner(bool forwards) const { return forwards != setup_.rtl ? 1 : 0; }

void PageFlip::autoTurn(bool forwards) {
    if (ended_) return;
    const int target = targetPage();
    const Spreads::CoverFlags covers = spreads_.checkCoverPages(target);
    if (forwards ? covers.back : covers.front) return;
    handleCoverPageTween(Page::oddify(forwards ? target + 2 : target - 2), {.source = target});
    // A desktop turn still running is closed before state_ and substate_ are overwritten, because
    // endAutoAction acts on State::Auto alone and reports the old turn's page.
    if (!mobile()) endAutoAction();
    state_ = State::Auto;
    substate_ = forwards ? Substate::Next : Substate::Prev;
    autoDuration_ = 0.5 * factor();
    currentBtn_ = gotoCorner(forwards);
    FlipOptions start;
    if (mobile())
        rasterize(CornerLocation::ofButton(currentBtn_));
    else
        start.x = currentBtn_ == 1 ? 2 * W() : 0;
    activateFlipping(start);
    if (!ended_) dispatchEvent(rt::Event(TransitionEvents::TRANSITION_STARTED));
}

void PageFlip::gotoPage(int pageNo, bool quick) {
    if (ended_) return;
    // The upper bound goes in before oddify and the lower one after it: in a 10-page book a
    // request for 50 is first cut to 9, and a negative result ends as 0.
    pageNo = std::max(Page::oddify(std::min(pageNo, setup_.pages - 1)), 0);
    if (pageNo == Page::currentPage().value_or(0) || pageNo == targetPage()) return;
    autoDuration_ = mobile() ? kMobileGotoSeconds : kGotoSeconds;
    autoEase_ = cubicEaseInOut;
    timer_.kill();
    if (state_ == State::Auto) endAutoAction();
    if (quick) {
        gotoPageStep(pageNo, true);
        return;
    }
    gotoPlan_ = Spreads::gotoPlan(Page::currentPage().value_or(0), pageNo);
    gotoTarget_ = pageNo;
    gotoStep_ = 0;
    // With no step page yet, the first nextSubPage has nothing to announce.
    gotoStepPage_.reset();
    dispatchEvent(rt::Event(TransitionEvents::TRANSITION_STARTED));
    nextSubPage();
}

// Announces the page of the step before, starts the next step and sets a timer to call itself
// again. With three steps, the first two are blurred and move on by gotoPlan_.diff, while the
// third goes to gotoTarget_ itself, unblurred and at the normal pace. The timer set by the last
// step finds no steps left and returns.
void PageFlip::nextSubPage() {
    if (ended_ || gotoStep_ >= gotoPlan_.steps) return;
    if (gotoStepPage_) dispatchPageEvent(TransitionEvents::NEW_PAGE, Page::oddify(*gotoStepPage_));
    const bool last = gotoStep_ == gotoPlan_.steps - 1;
    const int page = last ? gotoTarget_ : Page::currentPage().value_or(0) + gotoPlan_.diff;
    if (last) autoDuration_ = 0.5 * factor();
    gotoStepPage_ = page;
    gotoPageStep(page, !last);
    std::weak_ptr<PageFlip> weak = std::static_pointer_cast<PageFlip>(sharedDispatcher());
    timer_.kill();
    timer_ = zentrik::TimeOut(kGotoStepMs, [weak] {
        if (auto flip = weak.lock()) flip->nextSubPage();
    });
    ++gotoStep_;
}

void PageFlip::gotoPageStep(int pageNo, bool blur) {
    if (pageNo == targetPage()) return;
    handleCoverPageTween(pageNo, {.duration = 0.2, .coverPageDuration = kGotoCoverSeconds, .source = targetPage()});
    // Must come before gotoPageNo_ is stored below, since endAutoAction clears it.
    if (state_ == State::Auto) endAutoAction();
    clearHardCoverWrapper();
    gotoPageNo_ = pageNo;
    showPage(targetPage());
    currentBtn_ = gotoCorner(pageNo >= targetPage());
    const FlipOptions start{.x = currentBtn_ == 1 ? 2 * W() : 0, .y = 0, .blur = blur};
    state_ = State::Auto;
    substate_ = Substate::Goto;
    activateFlipping(start);
}

void PageFlip::endAutoAction() {
    if (state_ != State::Auto) return;
    // Read before gotoPageNo_ is cleared, so both events carry the page the turn was heading for.
    const int newPage = targetPage();
    gotoPageNo_.reset();
    if (hardFlip_) clearHardCoverWrapper();
    dispatchPageEvent(TransitionEvents::TARGET_REACHED, newPage);
    dispatchPageEvent(TransitionEvents::NEW_PAGE, newPage);
    if (mobile()) restartDecache();
}

}  // namespace engine
