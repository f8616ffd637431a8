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
#include "runtime/values/Value.h"
#include "runtime/loading/URLRequest.h"
#include "runtime/modules/ClassDomain.h"

namespace rt {
class DisplayObject;
class Loader;
class SharedObject;
class TextField;
class URLLoader;
}  // namespace rt

namespace engine {
class CorvadexV2;
}

namespace shell {

class CalvenorMobileV2;
class Lang;
class Notifier;
class Params;
class Screen;

// The shell's single service object: host options, parameters, class domains, the per-book store,
// the listener registry, and the lookups every shell class uses (param, lang, getClass, hook, log,
// rootFunc). It runs the start-up chain (StartupChain.cpp) that brings the reader up over a book.
//
// Host options and hooks are rt::Value objects ({"basePath": ..., "hooksClass": {"loadAssetHook":
// function, ...}, "log": function}), as the engine takes them.
class Manager {
public:
    // Where the chain stands. Failed: a step could not go on; the reason is logged and shown.
    enum class ChainState { Idle, Running, Failed, Ready };

    static constexpr const char* INITIALIZED = "INITIALIZED";
    static constexpr const char* READY = "READY";
    // How long step 16 waits for the engine's "READY" before it reports that the engine did not start.
    static constexpr double kEngineReadyTimeoutMs = 15000;
    // The most pages a book's settings may give: the screen makes a slider tick and a thumbnail each.
    static constexpr int kMaxPages = 10000;

    static Manager& getInstance();
    // The instance while one exists, else nullptr (never makes one): for functions handed to the
    // engine and the host, which may outlive it.
    static Manager* live();
    // Drops the instance (its timers die with it): the next getInstance() makes a fresh one. Tests.
    static void resetInstance();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    ~Manager();

    // Keeps both; 100 ms later the start-up chain runs (a restart once "READY" has been reached).
    void start(const std::shared_ptr<CalvenorMobileV2>& root, rt::Value options);

    // --- parameters. Throws rt::ArgumentError for a key outside the bag's set.
    rt::Value param(std::string_view name);
    // A nullish value reads instead of writing, so no parameter is ever set back to unset.
    void param(std::string_view name, rt::Value value);
    Params& parameters();
    // The settings document; nullptr before start-up step 1 has parsed it.
    std::shared_ptr<pugi::xml_document> settingsXML();
    // The text of a settings element by path ("language", "v2/thumbnails"); "" when absent.
    std::string setting(std::string_view path);
    // A settings flag: on when its text is exactly "true".
    bool settingFlag(std::string_view path);
    // The settings `pages`: a whole number from 1 to kMaxPages. Anything else is one logged line
    // naming the settings file, and counts as one page.
    int pageCount();

    // --- lookups
    // The text for the book's language, or a language class (a function value that makes the
    // display object); the key itself when neither is known, and before the settings are loaded.
    rt::Value lang(const std::string& key);
    // lang() as text: a class found for the key gives the key.
    std::string langText(const std::string& key);
    // Host hook first, then name_device, name_language (once the settings are in), name. Never throws.
    rt::ClassDomain::Factory getClass(const std::string& name, std::shared_ptr<rt::ClassDomain> domain = nullptr);
    // A new instance of getClass(name, domain), or nullptr.
    std::shared_ptr<rt::DisplayObject> newInstance(const std::string& name,
                                                   std::shared_ptr<rt::ClassDomain> domain = nullptr);
    // options.hooksClass[name + "Hook"] with the elements of `args`; undefined when there is none.
    rt::Value hook(std::string_view name, const rt::ValueArray& args = {});
    void log(const rt::Value& x);
    // The root's function of that name with the elements of `args`; undefined when it has none.
    rt::Value rootFunc(const std::string& name, const rt::ValueArray& args = {});
    rt::Value dialog(const std::string& key);
    void toast(const std::string& key, bool longDuration);
    bool brandSupported();
    void parseProfile(const std::string& profile);
    // The log function handed to the engine and other holders: calls log().
    rt::Value logFunction();

    // --- for a host
    void closeBook();
    void disposeCX();
    // Drops the services, domains and screen; every timer of the chain and of the screen dies.
    void kill();

    // Adds the listener and records it in `listeners`.
    rt::ListenerId addListener(const std::shared_ptr<rt::EventDispatcher>& dispatcher, std::string type,
                               rt::EventDispatcher::Listener listener);
    // Removes one recorded listener and its entry; nothing for an id that is not recorded.
    void removeListener(rt::ListenerId id);
    // Removes every recorded listener.
    void removeListeners();

    ChainState chainState() const { return chainState_; }
    // The chain waits on its own timer (the splash), with none of its loads in flight.
    bool waitingOnTimer() const { return timer_.pending(); }
    // The step the chain stands at (the failed one when it failed).
    int chainStep() const { return step_; }
    // What stopped the chain: one line naming the file and the reason. Empty while it goes on.
    const std::string& failure() const { return failure_; }

    // Ends the chain at the current step: logs `reason` with the step and shows it to the reader
    // as a plain message (no skin needed).
    void fail(const std::string& reason);

    // The per-book store's record name: "Calvenor" + book name + id with every space removed.
    static std::string storeName(const std::string& bookName, const std::string& id);
    // A start-up file's text (settings, layout, styles, table of contents) as an XML document with a
    // root element; nullptr, with `problem` set to one line telling why, when it is none.
    static std::shared_ptr<pugi::xml_document> parseStartText(std::string_view text, std::string& problem);

    // --- fields
    std::weak_ptr<CalvenorMobileV2> root;
    rt::Value options = rt::Value::object();
    std::shared_ptr<Screen> ui;
    rt::Value hooks;  // the hooks object handed to the engine (Hooks::create)
    std::shared_ptr<Notifier> ntf;  // the notification banner, made at step 0
    std::shared_ptr<engine::CorvadexV2> cx;
    std::shared_ptr<rt::ClassDomain> defaultDomain, designDomain, langDomain;
    bool ready = false;
    rt::Value mobile;  // undefined, true, "iOS" or "android"
    std::shared_ptr<rt::TextField> debugTxt;
    std::shared_ptr<rt::DisplayObject> splash;
    std::shared_ptr<rt::SharedObject> sharedOb;
    rt::ListenerRegistry listeners;

private:
    Manager();

    // --- the chain (StartupChain.cpp)
    void step1(int step);
    void next();
    void after(double ms, std::function<void()> then);
    void initialise();
    void applyHostOptions();
    void loadSettings();
    void openStore();
    void showSplash();
    void loadStartModule(const char* kind, const std::string& url, std::shared_ptr<rt::ClassDomain> domain,
                         bool optional, std::function<void(const std::shared_ptr<rt::Loader>&)> then);
    void loadStartText(const char* kind, const std::string& url,
                       std::function<void(const std::string& text)> then, std::function<void(const std::string&)> missing);
    // Parses a start-up file; on a text that is no XML the chain fails naming the file.
    std::shared_ptr<pugi::xml_document> parseStartFile(const std::string& url, const std::string& text);
    void takeEngine(const std::shared_ptr<rt::Loader>& loader);
    void startEngine();
    void engineReady();
    void finishStep18();
    void makeDebugText();
    std::string bookFolder();
    std::string settingsFile();
    std::string moduleFile(const std::string& name) const;
    rt::URLRequest requestThroughHook(const char* kind, rt::URLRequest request);

    std::unique_ptr<Params> params_;
    std::unique_ptr<Lang> langs_;
    rt::Value externalLog_;
    ChainState chainState_ = ChainState::Idle;
    int step_ = 0;
    uint64_t run_ = 0;  // counts runs of the chain; loads of a superseded run are dropped
    std::string failure_;
    zentrik::TimeOut timer_;       // the chain's one pending delay
    zentrik::TimeOut readyWatch_;  // the engine's "READY" time-out
    // The loads in flight, and the last module load (its content is what the next step takes).
    std::shared_ptr<rt::Loader> moduleLoader_;
    std::shared_ptr<rt::URLLoader> textLoader_;
    std::shared_ptr<rt::Loader> rendererLoader_;
    std::shared_ptr<rt::Loader> engineLoader_;
};

}  // namespace shell
