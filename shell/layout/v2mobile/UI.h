#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/values/Value.h"
#include "shell/Screen.h"

namespace rt {
class DisplayObject;
class DisplayObjectContainer;
}  // namespace rt

namespace shell {

class Manager;
class TextManager;

// The reader's screen controller. So far it holds what the start-up chain needs: the splash, the
// fonts, the content check, the engine container and the engine's start, the background row and
// the book's layout on every stage resize. The screen's bars, strips, panels and dialogs come with
// the reading tools.
class UI : public Screen {
public:
    // A placement record of one screen row.
    struct Placement {
        std::string pos;  // "top", "left", "bottom", "right" or "full"
        bool floating = false;
        bool visible = false;
        std::string padding;
    };
    struct Area {
        double top = 0, bottom = 0, left = 0, right = 0;
    };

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
    void build() override;
    void rebuild() override;
    // Lays the screen out for the stage (or `stageWidth` / `stageHeight` of `size` when non-zero).
    void updateSize(const rt::Value& size = {});
    void applyVisualLayout(const std::string& name, Area& area, double stageWidth, double stageHeight);
    // {top, right, bottom, left} from a CSS-like shorthand of 1 to 4 numbers.
    static Area parsePadding(const std::string& text);
    // Tear-down: listeners, timers, the engine container.
    void kill() override;
    bool isRtl() const override { return rtl; }
    std::shared_ptr<rt::DisplayObject> getText(const rt::Value& options) override;
    // The arrow keys turn the page towards their side: the next page lies to the left in a
    // right-to-left book, and `inverseBtnDirection` swaps the sides once more.
    void nextClicked();
    void prevClicked();

    std::shared_ptr<TextManager> tm;
    bool rtl = false;  // the settings `rtl`, from build on
    std::shared_ptr<rt::DisplayObjectContainer> global;
    std::shared_ptr<rt::DisplayObjectContainer> cxContainer;
    Placement globalOb{"full", false, true, ""};

private:
    rt::Value engineOptions();
    void whenEngineReady(std::function<void()> callback, bool restart);
    // The texts of the engine's audio and zoom items, or their classes when lang gives classes.
    void setCaptions();
    void setStageResize();
    void setInteraction();
    // True when the page on the right is the next one.
    bool nextIsRight();
    void fitSplash();

    Manager& mg_;
    rt::ListenerId readyListener_ = 0;
    rt::ListenerId resizeListener_ = 0;
    bool interactive_ = false;
};

}  // namespace shell
