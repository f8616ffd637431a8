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
};

// The reader's screen controller; defined with it.
std::shared_ptr<Screen> makeScreen();

}  // namespace shell
