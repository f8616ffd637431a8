// The start-up chain of the shell Manager: steps 0 to 20, one after another, each moving on when
// its file has loaded. A step whose file is missing or unreadable ends the chain with one logged
// line naming the file and the reason, and a plain message on the screen: nothing waits for ever.
#include <memory>
#include <string>

#include "engine/control/CXAPI.h"
#include "engine/control/CorvadexV2.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/Event.h"
#include "runtime/display/Stage.h"
#include "runtime/device/Device.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLLoader.h"
#include "runtime/storage/SharedObject.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextFormat.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Hooks.h"
#include "shell/Manager.h"
#include "shell/Notifier.h"
#include "shell/Params.h"
#include "shell/Screen.h"
#include "shell/PlainMessage.h"

namespace shell {

namespace {

// The chain waits kFirstSplashMs once the splash is made and kBuiltSplashMs once the screen is
// built. The "debug" parameter cuts both to kShortSplashMs; a restart cuts only the second.
constexpr double kStartDelayMs = 100;
constexpr double kFirstSplashMs = 1000;
constexpr double kBuiltSplashMs = 3000;
constexpr double kShortSplashMs = 10;
// The platform's module-file extension.
constexpr const char* kModuleExtension = ".mod";

// The object form of a request, for the loadAsset hook to read and change.
rt::Value requestValue(const rt::URLRequest& request) {
    return rt::ValueObject{{"url", request.url}, {"data", request.data}};
}

// Calls `done` or `failed` (with the reason) when the load ends.
void whenLoaded(rt::EventDispatcher& events, std::function<void()> done, std::function<void(std::string)> failed) {
    events.addEventListener(rt::Event::COMPLETE, [done = std::move(done)](rt::Event&) { done(); });
    events.addEventListener(rt::IOErrorEvent::IO_ERROR, [failed = std::move(failed)](rt::Event& e) {
        auto* io = dynamic_cast<rt::IOErrorEvent*>(&e);
        failed(io ? io->text() : std::string("load failed"));
    });
}

}  // namespace

// The new run number cuts off callbacks still pending from an earlier run. `ready` is left as it
// is: when it is true, the steps skip the modules already loaded and take their restart branches.
// Options that are no object become an empty one, so later lookups simply find nothing.
void Manager::start(const std::shared_ptr<CalvenorMobileV2>& documentRoot, rt::Value hostOptions) {
    root = documentRoot;
    options = hostOptions.isObject() ? std::move(hostOptions) : rt::Value::object();
    ++run_;
    failure_.clear();
    chainState_ = ChainState::Running;
    after(kStartDelayMs, [this] { step1(0); });
}

// There is one delay at a time: a new one replaces the one pending. The run number is taken now
// and compared when the timer fires, so a delay from before a restart does nothing.
void Manager::after(double ms, std::function<void()> then) {
    timer_.kill();
    const uint64_t run = run_;
    timer_ = zentrik::TimeOut(ms, [this, run, then = std::move(then)] {
        if (run == run_) then();
    });
}

// Calls the next step directly, so steps that have nothing to wait for run nested inside one
// another. After a failure the call ends at the state check in step1().
void Manager::next() { step1(step_ + 1); }

// The state changes first, so a load or screen callback that still arrives and calls next() goes
// no further. Both timers are killed, as the engine watch could otherwise replace this reason with
// its own.
void Manager::fail(const std::string& reason) {
    failure_ = reason;
    chainState_ = ChainState::Failed;
    readyWatch_.kill();
    timer_.kill();
    log("ERROR: start-up step " + std::to_string(step_) + ": " + reason);
    if (auto r = root.lock()) PlainMessage::show(*r, "This book cannot be opened.\n" + reason);
}

// The book's own folder wins over the base path. File names are appended with no separator, so the
// path must bring its own: "books/a/" gives "books/a/settings.dat" with the default extension.
std::string Manager::bookFolder() {
    const std::string book = param("bookPath").toString();
    return book.empty() ? param("basePath").toString() : book;
}

std::string Manager::settingsFile() { return bookFolder() + "settings." + param("configFileExtension").toString(); }

std::string Manager::moduleFile(const std::string& name) const { return name + kModuleExtension; }

// Lets the host redirect a load. The url and data are read back from the object after the hook has
// run, and its return value is not used; an entry that is no string leaves that part of the
// request unchanged.
rt::URLRequest Manager::requestThroughHook(const char* kind, rt::URLRequest request) {
    rt::Value asValue = requestValue(request);
    hook("loadAsset", {rt::Value(kind), asValue});
    if (asValue.get("url").isString()) request.url = asValue.get("url").toString();
    if (asValue.get("data").isString()) request.data = asValue.get("data").toString();
    return request;
}

// Runs one step. A step that waits for a load, a timer or the screen returns without calling
// next(); its callback does so later. A new step must do one or the other on each path, or end in
// fail(), or the chain stands still.
void Manager::step1(int step) {
    if (chainState_ != ChainState::Running) return;
    step_ = step;
    log("step " + std::to_string(step));
    // Read again at each step, because step 0 may change the base path from the host options.
    const std::string base = param("basePath").toString();
    const std::string ext = param("configFileExtension").toString();
    switch (step) {
        case 0:
            initialise();
            applyHostOptions();
            next();
            break;
        case 1:
            if (!ready && param("debugTxt").toBoolean()) makeDebugText();
            loadSettings();
            break;
        case 2:
            // The store's name comes from the settings, so this has to follow step 1. It also runs
            // on a restart, when the settings may name another book.
            openStore();
            if (ready) {
                next();
                break;
            }
            loadStartModule("splash", base + "Splash." + ext, defaultDomain, false, [this](auto&) { next(); });
            break;
        case 3:
            showSplash();
            break;
        case 4:
            // The font is loaded on a first start only, and only when the settings' language is
            // exactly "Arabic". It is optional: a failed load is logged and the chain goes on.
            if (ready || setting("language") != "Arabic") {
                next();
                break;
            }
            loadStartModule("arabicFont", base + moduleFile("fonts/ArabicFont"), defaultDomain, true,
                            [this](auto&) { next(); });
            break;
        case 5:
            if (ready) {
                next();
                break;
            }
            loadStartModule("instructions", base + moduleFile("Instructions"), defaultDomain, true,
                            [this](auto&) { next(); });
            break;
        case 6:
            if (ready) {
                next();
                break;
            }
            // A layout file that does not load is passed over and layoutXML stays unset, but one
            // that loads and is not well-formed ends the chain, through parseStartFile().
            loadStartText(
                "layout", base + "layoutMob." + ext,
                [this, url = base + "layoutMob." + ext](const std::string& text) {
                    if (auto doc = parseStartFile(url, text)) {
                        parameters().layoutXML = doc;
                        next();
                    }
                },
                [this](const std::string&) { next(); });
            break;
        case 7:
            // Loaded on a restart too. Unlike the layout, the styles are required, so a failed
            // load ends the chain.
            loadStartText(
                "styles", base + "skin/styles.xml",
                [this, url = base + "skin/styles.xml"](const std::string& text) {
                    if (auto doc = parseStartFile(url, text)) {
                        parameters().stylesXML = doc;
                        next();
                    }
                },
                [this, url = base + "skin/styles.xml"](const std::string& reason) {
                    fail("The styles file " + url + " did not load: " + reason);
                });
            break;
        case 8: {
            const std::string url = bookFolder() + "chapters/chapters.xml";
            loadStartText(
                "chapters", url,
                [this, url](const std::string& text) {
                    if (auto doc = parseStartFile(url, text)) {
                        parameters().chaptersXML = doc;
                        next();
                    }
                },
                [this](const std::string&) {
                    auto empty = std::make_shared<pugi::xml_document>();
                    empty->append_child("chapters");
                    parameters().chaptersXML = empty;
                    next();
                });
            break;
        }
        case 9:
            if (ready) {
                next();
                break;
            }
            loadStartModule("containers", base + "Containers." + ext, defaultDomain, false,
                            [this](auto&) { next(); });
            break;
        case 10:
            if (ready) {
                next();
                break;
            }
            loadStartModule("contentRenderer", base + "ContentRenderer.dat",
                            std::make_shared<rt::ClassDomain>(defaultDomain), true,
                            [this](const std::shared_ptr<rt::Loader>& loader) {
                                // Kept for step 11, which takes the content from it. The module is
                                // optional, so the loader may be nullptr here; moduleLoader_
                                // cannot serve, as the next module load overwrites it.
                                rendererLoader_ = loader;
                                next();
                            });
            break;
        case 11:
            if (!ready && rendererLoader_ && rendererLoader_->content())
                param("contentRenderer", rt::Value(rendererLoader_->content()));
            // The skin is loaded on a restart as well, into the same designDomain that step 0
            // made.
            loadStartModule("styles", base + moduleFile("skin/design"), designDomain, false,
                            [this](auto&) { next(); });
            break;
        case 12:
            if (ready)
                next();
            else
                ui->loadFonts([this, run = run_] {
                    if (run == run_) next();
                });
            break;
        case 13:
            // No language module: the document class's name carries "V2".
            next();
            break;
        case 14:
            if (ready) {
                next();
                break;
            }
            loadStartModule("corvadex", base + moduleFile("Corvadex"),
                            std::make_shared<rt::ClassDomain>(defaultDomain), false,
                            [this](const std::shared_ptr<rt::Loader>& loader) {
                                // Held until step 15, which takes the engine root from the
                                // loader's content.
                                engineLoader_ = loader;
                                next();
                            });
            break;
        case 15:
            // Sent on each run, before the engine is taken, so on a first start `cx` is not yet
            // set when listeners hear it.
            if (auto r = root.lock()) r->dispatchEvent(rt::Event(INITIALIZED));
            if (ready) {
                next();
                break;
            }
            takeEngine(engineLoader_);
            // takeEngine() has already ended the chain when `cx` is null, so there is nothing more
            // to do then.
            if (cx)
                ui->checkIfShouldDownloadEbook([this, run = run_] {
                    if (run == run_) next();
                });
            break;
        case 16:
            startEngine();
            break;
        case 17:
            // The engine has answered. Left running, the watch would fail this same run 15 s after
            // step 16, perhaps during the splash wait of step 18, since its run number still
            // matches.
            readyWatch_.kill();
            if (splash) {
                // Adding the splash again puts it above whatever the engine's start has placed on
                // the root.
                if (auto r = root.lock()) r->addChild(splash);
            }
            next();
            break;
        case 18:
            finishStep18();
            break;
        case 19:
            if (splash) {
                if (auto parent = splash->parent()) parent->removeChild(splash);
            }
            next();
            break;
        default:
            // Both flags are set before the event goes out, so a READY listener sees the finished
            // state. From here on, start() means a restart.
            ready = true;
            chainState_ = ChainState::Ready;
            if (auto r = root.lock()) r->dispatchEvent(rt::Event(READY));
            break;
    }
}

// Does its work until the chain has once reached READY; restarts after that keep the same domains,
// screen, hooks and notifier.
void Manager::initialise() {
    if (ready) return;
    parseProfile(param("profile").toString());
    if (auto r = root.lock()) parseProfile(r->profile);
    if (param("device").toString() == "mobile") {
        // A mobile device starts as plain true and is narrowed to a name when the manufacturer
        // text contains "iOS" or "Android", in exactly that case; with another maker it stays
        // true.
        mobile = true;
        const std::string maker = rt::Device::instance().facts().manufacturer;
        if (maker.find("iOS") != std::string::npos) mobile = "iOS";
        if (maker.find("Android") != std::string::npos) mobile = "android";
    }
    // The shell's own domain: a class domain is no Value, so a host's `domain` option cannot replace it.
    defaultDomain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const bool iOS = mobile.isString() && mobile.toString() == "iOS";
    // On iOS the design and language domains are the default domain itself. Elsewhere each is a
    // child of it, so the classes of a skin loaded there stay out of the default domain.
    designDomain = iOS ? defaultDomain : std::make_shared<rt::ClassDomain>(defaultDomain);
    langDomain = iOS ? defaultDomain : std::make_shared<rt::ClassDomain>(defaultDomain);
    if (auto r = root.lock()) ui = r->ui;
    hooks = Hooks::create();
    ntf = std::make_shared<Notifier>(*this);
}

// Copies the host's paths into the parameters. An absent option leaves its parameter alone, so a
// value from an earlier start lives on; `log` is the exception and is replaced each time.
void Manager::applyHostOptions() {
    if (!options.get("exitFunc").isNullish()) param("exitFunc", options.get("exitFunc"));
    const rt::Value basePath = options.get("basePath");
    if (!basePath.isNullish() && !basePath.toString().empty()) {
        param("basePath", basePath.toString());
        if (options.has("dataPath") && !options.get("dataPath").isNullish())
            param("dataPath", options.get("dataPath").toString());
    }
    const rt::Value bookPath = options.get("bookPath");
    if (!bookPath.isNullish() && !bookPath.toString().empty()) {
        param("bookPath", bookPath.toString());
        // The book's folder serves as data path unless a non-empty dataPath follows below. With
        // bookPath "books/a/" alone the data path is "books/a/"; with dataPath "data/" as well it
        // is "data/".
        param("dataPath", bookPath.toString());
    }
    const rt::Value dataPath = options.get("dataPath");
    if (!dataPath.isNullish() && !dataPath.toString().empty()) param("dataPath", dataPath.toString());
    externalLog_ = options.get("log");
}

void Manager::makeDebugText() {
    auto r = root.lock();
    auto stage = r ? r->stage() : nullptr;
    // Without a stage there is no height to size the field by and nowhere to put it, so debugTxt
    // stays null.
    if (!stage) return;
    debugTxt = std::make_shared<rt::TextField>();
    debugTxt->setX(10);
    debugTxt->setY(10);
    debugTxt->setWidth(200);
    debugTxt->setHeight(stage->stageHeight() - 50);
    debugTxt->setTextColor(uint32_t(param("debugTxtColor").toNumber()));
    debugTxt->setSelectable(true);
    debugTxt->setMultiline(true);
    debugTxt->setBorder(true);
    stage->addChild(debugTxt);
}

void Manager::loadSettings() {
    const std::string url = settingsFile();
    loadStartText(
        "settings", url,
        [this, url](const std::string& text) {
            auto doc = parseStartFile(url, text);
            if (!doc) return;
            parameters().settingsXML = doc;
            // The hook runs after the document is stored and before step 2, so a host function can
            // already look up settings. It receives the document as text, written out by param().
            hook("settingsLoaded", {param("settingsXML")});
            next();
        },
        [this, url](const std::string& reason) { fail("The settings file " + url + " did not load: " + reason); });
}

void Manager::openStore() {
    sharedOb = rt::SharedObject::getLocal(storeName(setting("bookName"), setting("id")));
    if (param("clearSharedObject").toBoolean()) {
        // A store that cannot be cleared costs one log line only; the chain goes on with the store
        // as it is.
        if (auto cleared = sharedOb->clear(); !cleared) log("the per-book store could not be cleared: " + cleared.error);
    }
}

// Needs the Splash class from the module that step 2 loads on a first start. It runs on a restart
// too and makes a new instance.
void Manager::showSplash() {
    splash = newInstance("Splash");
    if (!splash) {
        fail("The splash module " + param("basePath").toString() + "Splash." +
             param("configFileExtension").toString() + " has no symbol Splash");
        return;
    }
    ui->showSplash();
    after(param("debug").toBoolean() ? kShortSplashMs : kFirstSplashMs, [this] { next(); });
}

// Loads one module into `domain` and calls `then` with its loader. When the load fails, an
// optional module gives `then(nullptr)`, so such callers must accept null; a required one ends the
// chain. `kind` is kept as a bare pointer until the load ends, so pass a string literal.
void Manager::loadStartModule(const char* kind, const std::string& url, std::shared_ptr<rt::ClassDomain> domain,
                              bool optional, std::function<void(const std::shared_ptr<rt::Loader>&)> then) {
    const rt::URLRequest request = requestThroughHook(kind, rt::URLRequest(url));
    auto loader = std::make_shared<rt::Loader>();
    moduleLoader_ = loader;
    const uint64_t run = run_;
    // The listeners belong to the loader, so a shared pointer in them would keep it alive through
    // itself. moduleLoader_ is what holds it during the load.
    std::weak_ptr<rt::Loader> weak = loader;
    whenLoaded(
        *loader->contentLoaderInfo(),
        [this, run, weak, then] {
            auto l = weak.lock();
            if (l && run == run_) then(l);
        },
        [this, run, weak, then, optional, kind, url = request.url](const std::string& reason) {
            if (run != run_) return;
            if (!optional) {
                fail("The " + std::string(kind) + " module " + url + " did not load: " + reason);
                return;
            }
            log("the " + std::string(kind) + " module " + url + " did not load: " + reason + "; going on without it");
            then(nullptr);
        });
    // Started only after both listeners are attached, so that a load which ends at once is still
    // noticed.
    loader->load(request, rt::LoaderContext{std::move(domain)});
}

// The text counterpart of loadStartModule(). It does not itself decide whether a file is required:
// a failed load is logged and handed to `missing`, which either fails the chain or moves on.
void Manager::loadStartText(const char* kind, const std::string& url, std::function<void(const std::string&)> then,
                            std::function<void(const std::string&)> missing) {
    const rt::URLRequest request = requestThroughHook(kind, rt::URLRequest(url));
    auto loader = std::make_shared<rt::URLLoader>(rt::URLLoaderDataFormat::Text);
    textLoader_ = loader;
    const uint64_t run = run_;
    std::weak_ptr<rt::URLLoader> weak = loader;
    whenLoaded(
        *loader,
        [this, run, weak, then, kind] {
            auto l = weak.lock();
            if (!l || run != run_) return;
            // The hook gets the raw text before it is parsed, so it runs even for a text that then
            // turns out not to be XML. A chapters file that does not load calls no hook.
            if (std::string(kind) == "chapters") hook("chaptersLoaded", {l->data()});
            then(l->data());
        },
        [this, run, missing, kind, url = request.url](const std::string& reason) {
            if (run != run_) return;
            log("the " + std::string(kind) + " file " + url + " did not load: " + reason);
            missing(reason);
        });
    loader->load(request);
}

// Two cases give nullptr: a parse error, and a parse that leaves no root element. Either way
// `problem` ends with the byte offset. On success it is left untouched.
std::shared_ptr<pugi::xml_document> Manager::parseStartText(std::string_view text, std::string& problem) {
    auto doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result parsed = doc->load_buffer(text.data(), text.size());
    if (parsed && doc->document_element()) return doc;
    problem = std::string("not well-formed XML: ") + (parsed ? "no root element" : parsed.description()) +
              " at byte " + std::to_string(parsed.offset);
    return nullptr;
}

// On nullptr the chain has already failed and the message is on the screen, so a caller just
// returns without calling next().
std::shared_ptr<pugi::xml_document> Manager::parseStartFile(const std::string& url, const std::string& text) {
    std::string problem;
    auto doc = parseStartText(text, problem);
    if (!doc) fail("The file " + url + " is " + problem);
    return doc;
}

// A module that loaded but whose content is not a CorvadexV2 fails in the same way as one without
// content.
void Manager::takeEngine(const std::shared_ptr<rt::Loader>& loader) {
    cx = loader ? std::dynamic_pointer_cast<engine::CorvadexV2>(loader->content()) : nullptr;
    if (!cx) fail("The engine module " + param("basePath").toString() + moduleFile("Corvadex") + " has no engine root");
}

void Manager::startEngine() {
    const uint64_t run = run_;
    // Armed before the screen is asked to start the engine: if the callback came at once, step 17
    // would run inside that call, and a watch set afterwards would never be killed by it.
    readyWatch_ = zentrik::TimeOut(kEngineReadyTimeoutMs, [this, run] {
        if (run == run_) fail("The book's engine did not start within " +
                              std::to_string(int(kEngineReadyTimeoutMs / 1000)) + " s");
    });
    auto then = [this, run] {
        if (run == run_) next();
    };
    if (ready)
        ui->restartCX(then);
    else
        ui->startCX(then);
}

void Manager::finishStep18() {
    const rt::Value match = options.get("inverseBtnDirectionMatch");
    // True only for a boolean option that equals the book's direction: true with a right-to-left
    // book, or false with a left-to-right one. A value that is no boolean gives false. It is set
    // before the build so that the screen can read it.
    if (!match.isNullish() && cx) param("inverseBtnDirection", match.toBoolean() == cx->rtl() && match.isBool());
    if (ready)
        ui->rebuild();
    else
        ui->build();
    if (chainState_ == ChainState::Failed) return;  // the screen could not be built: its message stays
    if (!splash) {
        next();
        return;
    }
    // The screen was just built on the root, so the splash is added again to cover it until step
    // 19 takes it away.
    if (auto r = root.lock()) r->addChild(splash);
    const bool shortWait = ready || param("debug").toBoolean();
    after(shortWait ? kShortSplashMs : kBuiltSplashMs, [this] { next(); });
}

}  // namespace shell
