#pragma once

#include <memory>
#include <string>

#include "runtime/display/Sprite.h"
#include "runtime/values/Value.h"

namespace rt {
class Stage;
}

namespace shell {

class Manager;
class Screen;

// The reader shell's document class: the root of the shell's display tree and the owner of the
// stage. Made by create(), which prepares the stage, makes the screen controller and hands itself
// and the host options to the shell Manager, whose start-up chain begins 100 ms later.
//
// Its root functions are function-valued fields, looked up by name by their callers
// (Manager::rootFunc, the engine's "rootFunc" hook, extras apps): "wait", "hideWait", "dialog",
// "enableStageMouseInteraction", "disableStageMouseInteraction", "toast", "nativeMsg", "getText"
// and "getParam". Those of screen parts that are not built yet are absent, and a call of them
// yields nothing.
class CalvenorMobileV2 : public rt::Sprite {
public:
    // The instance is added to `stage`. `options`: the host options (undefined counts as empty).
    // Registers the behaviour classes that skin symbols may name first (registerShellClasses).
    static std::shared_ptr<CalvenorMobileV2> create(const std::shared_ptr<rt::Stage>& stage, rt::Value options = {});

    CalvenorMobileV2();

    std::string toString() const { return "[object CalvenorMobileV2]"; }

    const std::string profile = "mobile";
    std::shared_ptr<Screen> ui;

private:
    void defineRootFunctions();

    Manager* mg_ = nullptr;
};

}  // namespace shell
