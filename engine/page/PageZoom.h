#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/page/ZoomControls.h"
#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/geometry/Point.h"
#include "runtime/values/PropertyTarget.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
class Tween;
}  // namespace rt

namespace engine {

class PageCore;

// Enlarges one page region out of the book into the host container (the engine root's parent),
// centred on the engine frame; pans it while zoomed and animates it back into its place. One per
// region; at most one region is zoomed at a time. While zoomed the engine is busy.
//
// Its animated numbers are PropertyTarget properties: "factor" (the scale) and "glide" (the
// pointer y that the vertical glide after the zoom-in runs to).
class PageZoom : public rt::PropertyTarget, public std::enable_shared_from_this<PageZoom> {
public:
    struct Request {
        // Absent or not above 0: the region's current scale in the host container plus 0.1.
        std::optional<double> factor{};
        std::function<void()> onZoomed{};  // the zoom-in has ended
        std::function<void()> onKill{};    // the region is back in place
    };
    struct FactorRequest {
        std::optional<double> factor{};
        std::optional<double> increment{};  // multiplies the current scale; wins over `factor`
        // Touch devices: a stage point that keeps the part of the region under it.
        std::optional<rt::Point> pivot{};
    };
    // The engine frame (params x, y, w, h) in the host container's coordinates.
    struct Frame {
        double x = 0, y = 0, w = 0, h = 0;
    };

    enum class State { None, Scaling, Scaled, Closing };
    enum class PanState { None, Auto, Stop, Drag };

    static constexpr double kDuration = 0.6;  // seconds of the zoom-in and of the close
    static constexpr double kIdleMs = 1000;
    static constexpr double kRerenderMs = 700;
    static constexpr double kDerenderMs = 600;
    static constexpr double kDoublePressMs = 250;
    // The glow of a fully zoomed page window.
    static constexpr double kTargetGlow = 60;

    explicit PageZoom(PageCore& region);
    ~PageZoom() override;

    void activate(Request request);
    void updateZoomFactor(const FactorRequest& request);
    // Closes the zoom when fully zoomed in; nothing otherwise.
    void forceZoomClose();
    // The current desktop press does not pan.
    void keepPageSliderFixed();

    // Re-centres the zoomed region horizontally after the engine frame changed size.
    static void updateSize();
    // Ends the zoom in progress at once, before the pages change hands (a transition switch): a zoom
    // still on its way to its page is dropped, a zoomed region goes back into its place without
    // animation and onKill follows. Either way the engine is no longer busy.
    static void finishNow();
    // The region being zoomed, from activate until it is back in place.
    static std::shared_ptr<PageCore> currentRegion() { return currentRegion_.lock(); }
    static std::shared_ptr<rt::DisplayObjectContainer> zContainer();
    static Frame frame();

    // Where the region lies centred on the frame at scale `scale`.
    rt::Point centredPosition(double scale) const;
    // Desktop auto pan: the region position along one axis for a pointer coordinate.
    double scaledPosition(double pointer, double frameStart, double frameLength, double regionLength) const;
    bool fitsAreaX() const;
    bool fitsAreaY() const;

    std::optional<double> numberProperty(std::string_view name) const override;
    bool setNumberProperty(std::string_view name, double value) override;

    double factor = 0;
    double targetFactor = 0;
    double startFactor = 0;
    double initFactor = 0;
    // Closing is kept after the region is back.
    State state = State::None;
    // Auto, Stop or Drag while zoomed on desktop.
    PanState panState = PanState::None;
    bool toKeepPageSliderFixed = false;
    // The slider head is held: the pan follows at once.
    bool disablePanTween = false;
    // Desktop only.
    ZoomControls controls;

private:
    struct InitialPlace {
        double x = 0, y = 0, scaleX = 1, scaleY = 1;
        int index = 0;
        std::shared_ptr<rt::DisplayObject> mask;
        std::weak_ptr<rt::DisplayObjectContainer> parent;
    };

    void reachedTargetPage();
    // A window already at its target scale goes at once, without a zoom.
    void dropUnzoomedWindow();
    void updateZoom(std::optional<double> destX, std::optional<double> destY);
    void pageScaled();
    void startGlide();
    // The high-res picture is smoothed again once the scale has not changed for a while.
    void refreshIdleTimer();
    // The renderer redraws the region at its new scale once the scale has settled.
    void rerenderLater();
    void enterFrame(std::optional<double> forcedDivisor = std::nullopt);
    void touchPan(bool horizontal, double divisor);
    void mobileMouseDown();
    void mobileMouseMove();
    void mobileMouseUp();
    // Touch devices with a pivot: where the region lies along one axis once `scale` keeps the point
    // under the pivot in place; else none.
    std::optional<double> pivotedPosition(bool horizontal, double scale, const std::optional<rt::Point>& pivot);
    void showPanMode();
    void mouseDown();
    void mouseMove();
    void mouseUp();
    void closeZoom();
    void pageDescaled();
    void removeHandlers();
    // Off the stage and out of the engine's listener list.
    void removeEngineListener(rt::ListenerId& id);
    void removeStageHandlers();
    void restoreNavigation() const;
    // A zoom that could not start does not hold the engine.
    void abandon();
    void log(const char* where, const std::exception& e) const;
    // The region's scale and origin in the host container.
    double hostScale() const;
    rt::Point hostOrigin() const;
    rt::Point pointerInHost() const;
    std::shared_ptr<PageCore> self() const;
    // Stops the timer's pending call and arms `call` after `ms`.
    void restart(zentrik::TimeOut& timer, double ms, std::function<void()> call);
    // A call that does nothing once this zoom is gone.
    std::function<void()> weakCall(void (PageZoom::*method)());

    PageCore& pageRegion;
    rt::Point startPoint;
    rt::Point initPoint;
    InitialPlace initOb;
    // A finger anchor per axis: (finger position in the host container, region position).
    struct Anchor {
        double finger = 0, region = 0;
    };
    double glide_ = 0;
    std::optional<double> panTargetX_, panTargetY_;
    std::optional<Anchor> anchorX_, anchorY_;
    double mouseInitX_ = 0, mouseInitY_ = 0;
    bool mouseMoved_ = false;
    bool clickedOnce_ = false;
    std::function<void()> onZoomed_;
    std::function<void()> onKill_;
    zentrik::TimeOut idleTimer_;
    zentrik::TimeOut renderTimer_;
    zentrik::TimeOut clickTimer_;
    rt::ListenerId frameListener_ = 0;
    rt::ListenerId pressListener_ = 0;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId releaseListener_ = 0;
    rt::ListenerId touchListeners_[3] = {0, 0, 0};

    static inline std::weak_ptr<PageCore> currentRegion_;
    static inline std::weak_ptr<rt::DisplayObjectContainer> zContainer_;
};

}  // namespace engine
