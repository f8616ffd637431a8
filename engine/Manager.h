#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "library/Zentrik/Utils/TimeOut.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/events/ListenerRegistry.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/values/Value.h"
#include "runtime/loading/URLRequest.h"
#include "runtime/modules/ClassDomain.h"

namespace rt {
class DisplayObject;
class MovieClip;
class TextField;
}  // namespace rt

namespace zentrik {
class DynamicLoader;
}

namespace engine {

class ContentRenderer;
class Controller;
class Disabler;
class GUI;
class PageCore;
class PageDebugger;
class PageNavigation;
class Params;
class StartSteps;

// The engine's single manager: start options, parameters, the parsed config, the class domains,
// the hooks into the host, the log, and the start sequence. Every engine class reaches it through
// getInstance(); the page-content renderer gets it whole through its init(). It sits below the pages:
// the parts above them (engine/control) it holds by forward-declared type and makes and starts
// through the StartSteps the root hands to start().
//
// Dynamic data from the host is rt::Value: the start options and the hooks object are Value
// objects ({"hooksClass": {"loadAssetHook": function, ...}, "log": function, ...}).
class Manager {
public:
    static constexpr const char* GET_FILE = "Get file";
    static constexpr const char* LOG = "log";

    static Manager& getInstance();
    // Ends the module's life: the next getInstance() makes a fresh Manager (tests start clean).
    static void resetInstance();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    ~Manager();

    // --- parameters. A nullish value reads instead of writing, so a parameter is never cleared.
    rt::Value param(std::string_view name);
    void param(std::string_view name, rt::Value value);
    Params& parameters();

    // --- config
    // The text of the config root's children called `name` ("" when none or before a config arrived;
    // several give their XML one per line).
    std::string config(std::string_view name);
    bool rtl();
    // The parsed config (param `config`); nullptr before the first config has arrived.
    std::shared_ptr<pugi::xml_document> configXML();
    // The stored form back to a parsed document; throws std::runtime_error when it is not XML.
    static std::shared_ptr<pugi::xml_document> decode(std::string_view text);
    static std::string encode(std::string_view text);
    // Plain XML text to a document, with the parser's defaults (outer white space of texts dropped);
    // throws std::runtime_error with the parser's reason when it is not well-formed.
    static std::shared_ptr<pugi::xml_document> parseXML(std::string_view text);

    // --- classes. Registered class assets first (the first of a name decides; an empty one sends
    // the lookup on), then `domain`, or cxDomain without one. Never throws; empty when absent.
    rt::ClassDomain::Factory getClass(std::string_view className, const std::shared_ptr<rt::ClassDomain>& domain = nullptr);
    // A new instance of getClass(className, domain), or nullptr.
    std::shared_ptr<rt::DisplayObject> newInstance(std::string_view className,
                                                   const std::shared_ptr<rt::ClassDomain>& domain = nullptr);
    // Appends [className, value] to param `classAssets`. A value is a function that returns a display
    // object (a class) or a display object (given out as it is).
    void addClassAsset(std::string className, rt::Value value);

    // --- host
    // Calls options.hooksClass[name + "Hook"] with the elements of `args`; undefined when there is none.
    rt::Value hook(std::string_view name, const rt::ValueArray& args = {});
    // The host's per-book store ({data: {...}, flush: function}), or undefined.
    rt::Value getSharedOb();
    rt::Value rootFunc(const std::string& funcName, rt::Value params);
    void log(const rt::Value& value);
    // A request for params.file with objective GET_FILE; an empty request for any other objective.
    rt::URLRequest getURLRequest(std::string_view objective, const rt::Value& params = {});

    // Starts (first call) or restarts the engine on `root` (the engine root, a CXAPI); `steps` (never
    // null) make and start the parts above the pages, and are kept until the next start.
    void start(const std::shared_ptr<rt::MovieClip>& root, rt::Value options, std::shared_ptr<StartSteps> steps);

    // --- state reached by the other engine classes
    // The engine root as the movie clip it is (the API is engine/control/CXAPI).
    std::shared_ptr<rt::MovieClip> root() const { return root_.lock(); }
    std::shared_ptr<ContentRenderer> contentRenderer();
    // Any true `mobile` start option.
    bool isMobile() const { return mobile.toBoolean(); }
    // Adds the listener and records it in `listeners`.
    rt::ListenerId addListener(const std::shared_ptr<rt::EventDispatcher>& dispatcher, std::string type,
                               rt::EventDispatcher::Listener listener);

    // --- fields
    rt::Value externalLog;  // the host's log function (start option `log`)
    std::unique_ptr<Disabler> disabler;
    // Made by the start steps, which fix how it ends: its type is above the manager's folder.
    std::shared_ptr<Controller> controller;
    // The controller as pages, their zooms and the navigation lock reach it; set with it.
    std::weak_ptr<PageNavigation> navigation;
    rt::Value options;  // of the latest start
    // Where the asset library and the page files load and where class lookups go by default.
    std::shared_ptr<rt::ClassDomain> cxDomain;
    // A second fresh domain, only exposed.
    std::shared_ptr<rt::ClassDomain> _3DDomain;
    // The domain the host loaded the engine module into, when it told (CorvadexV2::setModuleDomain);
    // an "iOS" start makes it cxDomain.
    std::shared_ptr<rt::ClassDomain> moduleDomain;
    rt::Value mobile = false;  // false, true, "iOS" or "android"
    std::shared_ptr<rt::TextField> debugTxt;
    bool ready = false;  // true from the end of the first start on
    std::shared_ptr<GUI> gui;
    bool mouseDown = false;  // between a press and the next release anywhere on the stage
    rt::ListenerRegistry listeners;  // what the engine put on the stage; emptied with the manager
    // The page-window class, for the renderer: a window over `window` of page `pageNo` (in stage
    // coordinates with `wrtoStage`), which a zoom request then enlarges; throws when nothing of the
    // rectangle lies on such a page. Set at the first start.
    using PageWindowFactory =
        std::function<std::shared_ptr<PageCore>(int pageNo, const rt::Rectangle& window, bool wrtoStage)>;
    PageWindowFactory PageWindowClass;
    // The developer panel, made at the first start when the host passes `debugFrame`.
    std::shared_ptr<PageDebugger> pageDebugger;

private:
    Manager();

    void step1(int subStep);
    void initialize();
    void firstStartSetUp();
    void takeRenderer();
    void makeDebugText();
    void listenToStage();
    void loadRepository();
    void loadConfig();
    void loadStoredConfig(rt::URLRequest request);
    void loadPlainConfig(rt::URLRequest request);
    void applyConfigXML(const std::string& storedText);
    // Takes the config that arrived from `path` and goes on with the start, or logs why it cannot.
    void configArrived(const std::string& path, const std::function<void()>& apply);
    void configFailed(const std::string& path, const std::string& reason);
    // The request after hook "loadAsset" with [kind, request] had its say.
    rt::URLRequest requestThroughHook(const char* kind, rt::URLRequest request);
    // Whether `run` is still the start in progress (a newer start supersedes an older one).
    bool current(uint64_t run) const { return run == run_; }

    std::unique_ptr<Params> params_;
    std::weak_ptr<rt::MovieClip> root_;
    std::shared_ptr<StartSteps> steps_;  // of the latest start
    uint64_t run_ = 0;  // counts starts; callbacks of superseded starts see another number
    bool initialized_ = false;       // the first-start part of sub-step 0 has run
    bool repositoryLoaded_ = false;  // the asset library is in cxDomain
    zentrik::TimeOut delay_;  // the first start's 100 ms
    // The loads in flight: kept alive here until they end.
    std::shared_ptr<zentrik::DynamicLoader> repositoryLoader_;
    std::shared_ptr<zentrik::DynamicLoader> configLoader_;
    std::shared_ptr<rt::EventDispatcher> plainConfigLoader_;
};

}  // namespace engine
