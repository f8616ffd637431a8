#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/transitions/CornerEase.h"
#include "engine/transitions/CurlGeometry.h"
#include "engine/transitions/Spreads.h"
#include "engine/transitions/TransitionSetup.h"
#include "engine/transitions/TransitionUI.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"

namespace rt {
class DisplayObject;
class Event;
class Shape;
class Sprite;
class Tween;
}  // namespace rt

namespace engine {

class Page;

// Where an automatic turn starts and whether its page is blurred.
struct FlipOptions {
    double x = 0;  // 0 counts as not given
    double y = 0;
    bool blur = false;
};

// A placement of the book for a view: slid over `duration` seconds (onto a cover over
// `coverPageDuration`), from the current view unless a source page or side is given.
struct CoverTween {
    double duration = 0.5;
    std::optional<double> coverPageDuration{};
    std::optional<int> source{};
    std::optional<CornerLocation> sourceSide{};
    bool force = false;
    bool noTween = false;
};

// The page curl: two facing pages, turned by a soft curl from any corner (by drag, tap or call) or,
// for hard pages, as a stiff board about the spine. The covers stand alone in the middle of the
// frame and the book slides sideways when a turn leaves or reaches one. On mobile the pages around
// the spread are kept as bitmaps and shown while they turn.
//
// The turn runs on a fixed 30 Hz tick of the runtime's clock, whatever the display's rate: every
// duration counts ticks, and a frame between two ticks moves and draws nothing.
class PageFlip : public TransitionUI {
public:
    enum class State { Out, Over, Drag, DragMobile, Release, Auto };
    enum class Substate { None, Flip, Return, Next, Prev, Goto };
    struct SlotPair {
        std::shared_ptr<Page> left;
        std::shared_ptr<Page> right;
    };

    static constexpr double kTickMs = 1000.0 / 30;
    static constexpr double kPrecacheIntervalMs = 1000;
    static constexpr double kDecacheIntervalMs = 40;
    static constexpr double kDoublePressMs = 450;
    static constexpr double kGotoStepMs = 100;
    static constexpr double kMobileReleaseCacheMs = 700;
    static constexpr double kMobileDragThreshold = 80;
    static constexpr double kMobileDragHeight = 40;
    // A still book makes the pages of the spreads on either side this long after its layout.
    static constexpr double kPrepareDelayMs = 1000;

    PageFlip();
    ~PageFlip() override;

    // --- the transition contract
    void nextPage() override;
    void prevPage() override;
    void updateSize() override;
    void showPage(int pageNo, bool firstRun = false) override;
    void init(const TransitionSetup& setup) override;
    void gotoPage(int pageNo, bool quick = false) override;
    void disableMouseInteraction() override;
    void enableMouseInteraction() override;
    void end() override;

    // The spread the transition stands at or is heading to.
    int targetPage() const;
    State state() const { return state_; }
    Substate substate() const { return substate_; }
    const Spreads& spreads() const { return spreads_; }
    // The corner of the turn under way, or of the last one.
    const CornerLocation& corner() const { return loc_; }
    const SlotPair& front() const { return front_; }
    const SlotPair& above() const { return above_; }
    const SlotPair& back() const { return back_; }
    const std::shared_ptr<Page>& rotatingPage() const { return rotatingPage_; }
    const std::shared_ptr<Page>& underneathPage() const { return underneathPage_; }
    bool hardFlip() const { return hardFlip_; }
    const std::shared_ptr<rt::Sprite>& view() const { return container_; }
    const std::shared_ptr<rt::Sprite>& pageContainer() const { return pageContainer_; }
    const std::shared_ptr<rt::Sprite>& button(int id) const { return btns_.at(size_t(id)); }
    const std::shared_ptr<rt::Sprite>& hardWrapper() const { return hcWrapper_; }
    const std::shared_ptr<rt::DisplayObject>& spineShadow() const { return spineShadow_; }
    std::optional<CurlPoint> latest() const;
    // The per-frame corner handler is attached.
    bool turning() const { return frameListener_ != 0; }
    // The x of a hard page's free edge.
    double getHardFlipPos() const;

private:
    // --- layout (PageFlip.cpp)
    std::shared_ptr<Page> setPageLayout(int n, double x, double y, int index);
    void layOutSlots(int pageNo);
    void stackSlots();
    void sizeButtons();
    void placeButton(rt::Sprite& btn) const;
    void dispatchPageEvent(const char* type, int n);
    std::shared_ptr<Page> slotPage(const SlotPair& pair, const CornerLocation& loc) const;
    void forEachSlot(const std::function<void(const std::shared_ptr<Page>&)>& f) const;
    bool mobile() const;
    // Whether the book asks for its pages smoothed at all times ("alwaysSmooth").
    bool alwaysSmooth() const;
    double W() const { return setup_.width; }
    double H() const { return setup_.height; }
    void stopTurn();
    // A shadow's gradient strip: its first child.
    static std::shared_ptr<rt::DisplayObject> shapeOf(const std::shared_ptr<rt::DisplayObject>& shadow);

    // --- motion (PageFlipMotion.cpp)
    void activateFlipping(const FlipOptions& options = {});
    bool setUpTurn(const FlipOptions& options);
    void attachFrameHandler();
    void onFrame();
    void cornerMove();
    bool moveRelease(CurlPoint& pos, double homeX, double homeY);
    bool moveAuto(CurlPoint& pos);
    bool moveOver(CurlPoint& pos, CurlPoint pointer);
    bool moveDrag(CurlPoint& pos, CurlPoint pointer);
    void moveDragMobile(CurlPoint& pos, CurlPoint pointer);
    bool reachedCorner(double destX, bool opposite) const;
    void killEnterFrame();
    void redraw(CurlPoint at);
    CurlPoint pointer() const;
    double factor() const { return mobile() ? 0.4 : 1; }
    CurlPoint cornerHome() const;
    // Where a turn's eases start: the rotating page's place, or the hard page's edge.
    double turnX() const;

    // --- hard pages (PageFlipHard.cpp)
    void applyHardCoverWrapper(const std::shared_ptr<Page>& mc);
    void clearHardCoverWrapper();
    void redrawHardback(CurlPoint at);
    static void applyBevel(Page& page);

    // --- pointer input (PageFlipInput.cpp)
    void listenToButtons(rt::Sprite& btn);
    void cornerOver(int id);
    void cornerOut();
    void cornerDown(int id);
    void cornerDoubleClicked(int id);
    void cornerRelease();
    void mouseDown();
    void mouseMove();
    void mouseUp();
    void stopListeningToStage();
    void callHook(const char* name);

    // --- automatic turns (PageFlipAuto.cpp)
    void autoTurn(bool forwards);
    void nextSubPage();
    void gotoPageStep(int pageNo, bool blur);
    void endAutoAction();
    int gotoCorner(bool forwards) const;

    // --- placement (PageFlipPlacement.cpp)
    void adjustSize();
    void handleCoverPageTween(int destination, const CoverTween& options = {});
    void handleCoverPageTween(CornerLocation destination, const CoverTween& options = {});
    void showSpineShadow(int pageNo);
    void slideContainerTo(double x, double seconds);

    // --- the neighbouring spreads' pages (PageFlipPrepare.cpp)
    // Lists the pages of the spreads on either side that this layout does not hold and starts the pass.
    void restartPrepare(double delayMs);
    void schedulePrepare(double delayMs);
    void prepareNeighbours();

    // --- mobile bitmap cache (PageFlipCache.cpp)
    void precache();
    void restartPrecache(double delayMs);
    void rasterize(std::optional<CornerLocation> side = std::nullopt);
    void derasterize();
    void restartDecache();

    TransitionSetup setup_;
    Spreads spreads_{0, false};
    bool ended_ = false;

    std::shared_ptr<rt::Sprite> container_;
    std::shared_ptr<rt::Sprite> pageContainer_;
    std::shared_ptr<rt::Sprite> btnContainer_;
    std::array<std::shared_ptr<rt::Sprite>, 4> btns_;
    std::shared_ptr<rt::DisplayObject> psTop_;
    std::shared_ptr<rt::DisplayObject> psBottom_;
    std::shared_ptr<rt::DisplayObject> spineShadow_;
    std::shared_ptr<rt::Shape> upperMask_;
    std::shared_ptr<rt::Shape> lowerMask_;
    std::shared_ptr<rt::Shape> frontMask_;
    std::shared_ptr<rt::Sprite> hcWrapper_;
    std::shared_ptr<Page> hcMc_;
    std::shared_ptr<rt::Tween> spineTween_;
    std::shared_ptr<rt::Tween> coverTween_;

    SlotPair front_, above_, back_;

    State state_ = State::Out;
    Substate substate_ = Substate::None;
    int currentBtn_ = 0;
    CornerLocation loc_;
    std::shared_ptr<Page> rotatingPage_;
    std::shared_ptr<Page> underneathPage_;
    bool hardFlip_ = false;
    std::shared_ptr<rt::Sprite> darkPage_;
    std::optional<int> gotoPageNo_;
    std::optional<double> latestX_, latestY_;
    double initX_ = 0, initY_ = 0;
    int time_ = 0;
    bool enterFrameActive_ = false;
    double random_ = 0;
    std::optional<double> autoDuration_;
    CornerEase autoEase_ = nullptr;
    std::optional<double> initMouseX_, initContainerMouseX_;
    bool movedOffset_ = false;
    bool mouseInteractionEnabled_ = true;
    bool doubleClickProg_ = false;

    // The go-to under way: its turns, the page of the last step, the next step's number.
    Spreads::GotoPlan gotoPlan_;
    int gotoTarget_ = 0;
    int gotoStep_ = 0;
    std::optional<int> gotoStepPage_;

    zentrik::TimeOut clickTimer_;
    zentrik::TimeOut timer_;
    zentrik::TimeOut precacheTimer_;
    zentrik::TimeOut decacheTimer_;
    zentrik::TimeOut releaseCacheTimer_;
    zentrik::TimeOut prepareTimer_;
    // Pages of the neighbouring spreads still to make, one a tick.
    std::vector<int> toPrepare_;

    rt::ListenerId frameListener_ = 0;
    int64_t lastTick_ = 0;
    std::weak_ptr<rt::EventDispatcher> listenedStage_;
    rt::ListenerId releaseListener_ = 0;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId containerPressListener_ = 0;
};

}  // namespace engine
