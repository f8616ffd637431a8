#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/events/EventDispatcher.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
class MovieClip;
}  // namespace rt

namespace engine {

// The bar that a desktop zoom shows at the top of the stage, in the host container: a close
// button (param `zoomCloseBtn`, else library class "ZoomCloseBtn") over an optional backdrop
// ("ZoomCloseBG"), a zoom slider ("ZoomSlider": `bg`, `bgDone`, `head`, `percentTxt`) and the
// pan-mode icons ("ZoomModeIcons": `auto`, `pause`, `drag`, each with frames "on" and "off").
// Start option `zoomBarOffsetY` moves the whole bar down.
class ZoomControls {
public:
    struct Actions {
        std::function<void()> close;
        std::function<void(double)> setFactor;
        std::function<void(bool)> holdSlider;  // the slider head is pressed, or let go
    };

    explicit ZoomControls(Actions actions);
    ~ZoomControls();
    ZoomControls(const ZoomControls&) = delete;
    ZoomControls& operator=(const ZoomControls&) = delete;

    // Without a button from the host or the library, a plain one.
    void showCloseBtn();
    // The slider runs from 0.7 to 1.7 times `targetFactor`; the head shows `scale`.
    void showZoomSlider(double targetFactor, double scale);
    // Only for a region that does not fit vertically.
    void showModeIcons(bool fitsVertically);
    // "auto", "pause" or "drag" lights; the others go off.
    void setModeUI(const std::string& type);
    // Every control slides up out of view and goes.
    void hide();
    // Re-centres the button, its backdrop and the slider on the engine frame.
    void updateSize();

    const std::shared_ptr<rt::DisplayObjectContainer>& modeIcons() const { return modeIcons_; }

    std::shared_ptr<rt::DisplayObject> closeBtn;
    std::shared_ptr<rt::DisplayObject> closeBG;
    std::shared_ptr<rt::DisplayObjectContainer> zoomSlider;
    double sliderMin = 1.1;
    double sliderMax = 3;

private:
    static double offset();
    // The host x of the frame's centre and the host y of the stage's top edge.
    static double centreX();
    static double stageTop();
    static void slideIn(const std::shared_ptr<rt::DisplayObject>& control, double seconds);
    static void slideOut(const std::shared_ptr<rt::DisplayObject>& control);
    std::shared_ptr<rt::DisplayObject> part(std::string_view name) const;
    // Head, filled track and percentage for a ratio of the range.
    void showRatio(double ratio);
    // The filled track up to the head and the percentage.
    void showFill(double ratio);
    void sliderDown();
    void sliderMove();
    void sliderUp();
    void removeSliderHandlers();

    Actions actions_;
    std::shared_ptr<rt::DisplayObjectContainer> modeIcons_;
    rt::ListenerId clickListener_ = 0;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId releaseListener_ = 0;
};

}  // namespace engine
