#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/transitions/TransitionSetup.h"
#include "engine/transitions/TransitionUI.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
class MouseEvent;
class Sprite;
class Tween;
}  // namespace rt

namespace engine {

// One page at a time: the pages lie side by side on a horizontal strip behind a one-page window,
// and turning a page slides the strip (by call, or by dragging it more than 50 px). On mobile the
// pages around the current one are kept ready as bitmaps and shown while the strip moves.
//
// Every move that sends "transition_started" ends with "new_page" and "target_reached" for the
// page it stops at; a press that halts a move and lets go without dragging finishes it on the most
// visible page.
class PageSlide : public TransitionUI {
public:
    static constexpr double kDragThreshold = 50;  // stage pixels before a press becomes a drag
    static constexpr double kDragOvershoot = 20;  // how far past one page a drag may pull
    static constexpr double kQuickDuration = 0.25;
    static constexpr double kPrecacheStartMs = 2000;
    static constexpr double kPrecacheIntervalMs = 1000;
    static constexpr double kPrecacheIdleMs = 6000;
    static constexpr double kDecacheIntervalMs = 40;

    PageSlide();
    ~PageSlide() override;

    void nextPage() override;
    void prevPage() override;
    void updateSize() override;
    void showPage(int pageNo, bool firstRun = false) override;
    void init(const TransitionSetup& setup) override;
    void gotoPage(int pageNo, bool quick = false) override;
    void disableMouseInteraction() override;
    void enableMouseInteraction() override;
    void end() override;

    // Seconds a move from the current page to `pageNo` takes (before a quick go-to's override).
    double moveDuration(int pageNo) const;
    // The page whose slot covers most of the window now.
    int getMostVisiblePage() const;

    int targetPage() const { return targetPage_; }
    // "goto", "next", "prev", "drag" while such a move is under way; empty when it has arrived.
    const std::string& state() const { return state_; }
    const std::shared_ptr<rt::Sprite>& view() const { return container_; }
    const std::shared_ptr<rt::Sprite>& strip() const { return pageContainer_; }

private:
    void adjustSize();
    // The strip's x that shows `pageNo`, and where page `pageNo` lies on it.
    double offsetFor(int pageNo) const;
    double slotFor(int pageNo) const;
    bool stripShows(int pageNo) const;
    void setPageLayout(int pageNo, double x, double y, int childIndex);
    void showPageContent(int pageNo);
    void tweenToPage(int pageNo, std::optional<double> duration = std::nullopt);
    // The arrival: announces `pageNo`, or without one the most visible page.
    void endAction(std::optional<int> pageNo = std::nullopt);
    void announce(int pageNo);
    void stopTween();
    int currentPage() const;
    bool mobile() const;

    void mouseDown(const rt::MouseEvent& event);
    void mouseMove(const rt::MouseEvent& event);
    void mouseUp();
    void stopFollowingPointer();
    void callHook(const char* name);

    void rasterize();
    void derasterize();
    void precache();
    void restartPrecache(double delayMs);

    TransitionSetup setup_;
    std::shared_ptr<rt::Sprite> container_;
    std::shared_ptr<rt::Sprite> pageMask_;
    std::shared_ptr<rt::Sprite> pageContainer_;

    int targetPage_ = 0;
    std::string state_;
    bool mouseInteractionEnabled_ = true;
    bool mouseIsDown_ = false;
    bool movedOffset_ = false;
    double initMouseX_ = 0;
    double initPageContainerX_ = 0;
    // "transition_started" went out and its arrival has not been announced yet.
    bool moveOpen_ = false;
    std::shared_ptr<rt::Tween> tween_;
    zentrik::TimeOut precacheTimer_;
    zentrik::TimeOut decacheTimer_;

    rt::ListenerId pressListener_ = 0;
    std::weak_ptr<rt::EventDispatcher> pointerStage_;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId upListener_ = 0;
};

}  // namespace engine
