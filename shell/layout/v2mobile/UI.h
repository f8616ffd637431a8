#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/values/Value.h"
#include "library/Zentrik/UI/Slider.h"
#include "shell/Screen.h"
#include "shell/layout/v2mobile/RowLayout.h"
#include "shell/utils/FrozenBar.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
}  // namespace rt

namespace shell {

class Manager;
class MobileManager;
class TextManager;

// The reader's screen controller: it starts the engine in the book rectangle, builds the screen around
// it (the background row, the page slider row, the book) and lays it out on every stage resize, follows
// the engine's events (the slider and the resume point follow the page, stage input is off while pages
// move), handles the arrow keys and the stage events of outside panels, and offers the wait box and
// message prompts to the root functions. The reading tools (bars, strips, panels) join it as they come.
class UI : public Screen {
public:
    using Placement = RowLayout::Placement;
    using Area = RowLayout::Area;

    // The bars come back this long after a page move has ended.
    static constexpr double kDeoptimizeDelayMs = 600;
    // wait(func) calls func this long after the wait box shows.
    static constexpr double kWaitDelayMs = 300;

    UI();
    ~UI() override;
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    // Start-up step 3: Manager::splash on the root, fitted to the stage now and on every resize.
    void showSplash() override;
    void loadFonts(std::function<void()> callback) override;
    // Calls `callback` once the book's engine config is found (the data path may move into
    // application storage); when it is nowhere, the chain fails with the place it looked.
    void checkIfShouldDownloadEbook(std::function<void()> callback) override;
    // Makes the engine container and starts the engine; `callback` runs at its "READY".
    void startCX(std::function<void()> callback) override;
    // Starts the engine again with fresh options; `callback` runs at its "READY".
    void restartCX(std::function<void()> callback) override;
    // Start-up step 18: the rows, the engine's events and keys, the first layout and page selection.
    void build() override;
    // A restart's step 18: the slider for the new page count, the page selection, a layout pass.
    void rebuild() override;
    // Lays the screen out for the stage (or `stageWidth` / `stageHeight` of `size` when non-zero),
    // raised to the minimum the host's "setMinDimensions" leaves (400 x 300).
    void updateSize(const rt::Value& size = {}) override;
    // Lays out the row in the field `name` by its placement record `name` + "Ob"; changes `area`.
    void applyVisualLayout(const std::string& name, Area& area, double stageWidth, double stageHeight);
    // Tear-down: listeners, timers, the engine, the screen's parts.
    void kill() override;
    bool isRtl() const override { return rtl; }
    std::shared_ptr<rt::DisplayObject> getText(const rt::Value& options) override;
    Bars bars() const override;

    // The wait box; with `func`, 300 ms later calls it and hides the box, also when it throws.
    void wait() override;
    void wait(std::function<void()> func);
    void hideWait() override;
    std::shared_ptr<rt::DisplayObject> dialog(const rt::Value& content, const rt::Value& options) override;
    void enableStageMouseInteraction() override;
    void disableStageMouseInteraction() override;

    // The arrow keys turn the page towards their side: the next page lies to the left in a
    // right-to-left book, and `inverseBtnDirection` swaps the sides once more.
    void nextClicked();
    void prevClicked();
    // Whether the right (else the left) arrow brings the next page.
    static bool turnsToNext(bool rightArrow, bool rtl, bool inverse);
    // The engine's events.
    void newPage(const rt::Value& page);
    // The slider follows a reached page and stage input comes back.
    void newTarget(const rt::Value& page);
    void transitionStarted();
    void newTargetEvent(const rt::Value& page);
    // The bars frozen as pictures while pages move, and back.
    void optimize();
    void deoptimize();
    // Closes what the last "panel_shown" / "3d_shown" opened; nothing when none is open.
    void hideCurrentPanel();
    // Full screen when the display is normal, else normal again; then the host hook "fullscreenActive".
    void fullscreenClicked();
    void hideCurrent3d();

    std::shared_ptr<MobileManager> mm;
    std::shared_ptr<TextManager> tm;
    bool rtl = false;  // the settings `rtl`, from build on
    std::shared_ptr<rt::DisplayObjectContainer> global;
    std::shared_ptr<rt::DisplayObjectContainer> slider;
    std::shared_ptr<zentrik::Slider> sliderMC;
    std::shared_ptr<rt::DisplayObjectContainer> cxContainer;
    // The bars that page moves freeze; empty until the reading tools build them.
    std::shared_ptr<rt::DisplayObject> header, sideControls;
    // The `param` of the last "panel_shown" and "3d_shown"; each offers `close`.
    rt::Value currentPanel, current3d;

    Placement controlsOb{"top", true, false, "0"};
    Placement thumbnailsOb{"bottom", true, false, "0"};
    Placement sliderOb{"bottom", true, false, "10 0 16 0"};
    Placement booksOb{"bottom", false, true, "65"};
    Placement globalOb{"full", false, true, ""};

private:
    rt::Value engineOptions();
    void whenEngineReady(std::function<void()> callback, bool restart);
    // The texts of the engine's audio and zoom items, or their classes when lang gives classes.
    void setCaptions();
    void buildScreen();
    // The engine's zoom close button and high-resolution preloader, captioned in the book's language.
    void updateCX();
    std::shared_ptr<rt::DisplayObject> captionedPart(const std::string& className, const std::string& key, bool closeButton);
    void buildSlider();
    void sliderOptions(zentrik::Slider::Options& options);
    void moveSlider(const rt::Value& page);
    void setStageResize();
    void setInteraction();
    void listenToStagePanels();
    void keyDown(uint32_t keyCode, uint32_t charCode);
    void turn(bool rightArrow);
    void fitSplash();
    // The row clip and placement of a row name; nullptr for rows this screen does not build.
    std::pair<std::shared_ptr<rt::DisplayObjectContainer>, const Placement*> row(const std::string& name) const;

    Manager& mg_;
    rt::ListenerId readyListener_ = 0;
    rt::ListenerId resizeListener_ = 0;
    bool interactive_ = false;
    bool panelsHeard_ = false;
    bool navigationState_ = false;
    bool fullScreen_ = false;
    zentrik::TimeOut deoptimizeTimer_;
    zentrik::TimeOut waitTimer_;
    std::vector<FrozenBar> frozen_;
    std::vector<rt::ListenerId> engineListeners_;
};

}  // namespace shell
