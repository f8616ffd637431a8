#pragma once

#include <functional>
#include <memory>

#include "runtime/values/Value.h"

namespace rt {
class DisplayObject;
}

namespace shell {

// What the document class and the start-up chain ask of the screen controller (UI, in
// layout/v2mobile), so that the shell's root classes need none of the screen's headers.
class Screen {
public:
    virtual ~Screen() = default;

    virtual void showSplash() = 0;
    virtual void loadFonts(std::function<void()> callback) = 0;
    virtual void checkIfShouldDownloadEbook(std::function<void()> callback) = 0;
    virtual void startCX(std::function<void()> callback) = 0;
    virtual void restartCX(std::function<void()> callback) = 0;
    virtual void build() = 0;
    virtual void rebuild() = 0;
    virtual void kill() = 0;
    // The book reads right to left (known from build on).
    virtual bool isRtl() const = 0;
    // A text block of the text factory (the root function getText).
    virtual std::shared_ptr<rt::DisplayObject> getText(const rt::Value& options) = 0;

    // Lays the whole screen out again (`stageWidth` / `stageHeight` of `size` when non-zero).
    virtual void updateSize(const rt::Value& size = {}) = 0;
    // What side panels dock beside.
    struct Bars {
        std::shared_ptr<rt::DisplayObject> side;  // the button bar; nullptr while there is none
        double headerHeight = 0;                  // 0 without a header
        double sideThickness = 0;                 // the bar's height in portrait, width in landscape
        bool portrait = false;
    };
    virtual Bars bars() const = 0;

    // --- the root functions that reach the screen
    // The modal wait box, until hideWait.
    virtual void wait() = 0;
    virtual void hideWait() = 0;
    // A message prompt (options as DialogPrompt::fromValue reads them); returns the prompt.
    virtual std::shared_ptr<rt::DisplayObject> dialog(const rt::Value& content, const rt::Value& options) = 0;
    // The reader's stage taps, moves and touches: each disable is undone by one enable.
    virtual void enableStageMouseInteraction() = 0;
    virtual void disableStageMouseInteraction() = 0;
};

// The reader's screen controller; defined with it.
std::shared_ptr<Screen> makeScreen();

}  // namespace shell
