/*
 * Builds the root of the reader shell and gives it the functions that other code calls by name.
 * create() makes the screen before defineRootFunctions(), because the functions capture it, and
 * starts the Manager last, when the root is on the stage and its functions are in place. A call
 * then runs from a field on the root to the Screen, the Device or the Manager, and gives undefined
 * when the Screen or Manager it needs is gone.
 */
#include "shell/CalvenorMobileV2.h"

#include "runtime/display/Stage.h"
#include "runtime/device/Device.h"
#include "shell/Manager.h"
#include "shell/Screen.h"
#include "shell/registerShellClasses.h"

namespace shell {

namespace {

// Callers may pass fewer arguments than a function reads; a missing one counts as undefined.
rt::Value arg(const rt::ValueArray& args, size_t i) { return i < args.size() ? args[i] : rt::Value(); }

}  // namespace

CalvenorMobileV2::CalvenorMobileV2() = default;

std::shared_ptr<CalvenorMobileV2> CalvenorMobileV2::create(const std::shared_ptr<rt::Stage>& stage,
                                                           rt::Value options) {
    registerShellClasses();
    // A null, a string or another non-object gives way to an empty object, so the start-up code
    // can read options by key.
    if (!options.isObject()) options = rt::Value::object();
    auto root = std::make_shared<CalvenorMobileV2>();
    root->mg_ = &Manager::getInstance();
    root->ui = makeScreen();
    root->defineRootFunctions();
    stage->addChild(root);
    stage->setScaleMode(rt::StageScaleMode::NoScale);
    stage->setAlign(rt::StageAlign::TopLeft);
    stage->setQuality(rt::StageQuality::High);
    rt::Device::instance().setKeepAwake(true);
    root->mg_->start(root, options);
    return root;
}

void CalvenorMobileV2::defineRootFunctions() {
    // Held weakly, so a function kept by a caller does not prolong the screen's life.
    std::weak_ptr<Screen> weakUi = ui;
    // The screen's own services: the wait box, message prompts and the reader's stage input.
    auto onScreen = [weakUi](void (Screen::*call)()) {
        return rt::ValueFunction([weakUi, call](const rt::ValueArray&) {
            if (auto screen = weakUi.lock()) (screen.get()->*call)();
            return rt::Value();
        });
    };
    setField("wait", onScreen(&Screen::wait));
    setField("hideWait", onScreen(&Screen::hideWait));
    setField("dialog", rt::ValueFunction([weakUi](const rt::ValueArray& args) {
                 auto screen = weakUi.lock();
                 return screen ? rt::Value(screen->dialog(arg(args, 0), arg(args, 1))) : rt::Value();
             }));
    setField("enableStageMouseInteraction", onScreen(&Screen::enableStageMouseInteraction));
    setField("disableStageMouseInteraction", onScreen(&Screen::disableStageMouseInteraction));
    // Despite its name, this hands the text to the device's share request and not to a message
    // prompt.
    setField("nativeMsg", rt::ValueFunction([](const rt::ValueArray& args) {
                 rt::Device::instance().share(rt::ShareRequest{.text = arg(args, 0).toString()});
                 return rt::Value();
             }));
    setField("toast", rt::ValueFunction([](const rt::ValueArray& args) {
                 // live() and not getInstance(), which would make a new Manager for a late call.
                 if (Manager* mg = Manager::live())
                     rt::Device::instance().toast(mg->langText(arg(args, 0).toString()), arg(args, 1).toBoolean());
                 return rt::Value();
             }));
    setField("getText", rt::ValueFunction([weakUi](const rt::ValueArray& args) {
                 auto screen = weakUi.lock();
                 return screen ? rt::Value(screen->getText(arg(args, 0))) : rt::Value();
             }));
    setField("getParam", rt::ValueFunction([](const rt::ValueArray& args) {
                 Manager* mg = Manager::live();
                 return mg ? mg->param(arg(args, 0).toString()) : rt::Value();
             }));
}

}  // namespace shell
