/*
 * Runs the engine's start-up and holds what its parts share: params, config, class lookup, host
 * hooks and the log. start() leads through step1(0) to step1(4): set-up, asset library, config,
 * parts, ready. The loads end in event callbacks, which call the next step. Each start takes a new
 * run number, and callbacks of an earlier run return without acting. A failed library load is
 * logged and passed over, while a failed config load ends the start. The host takes part through
 * functions in the options' hooksClass, which can rewrite load requests and turn off the config's
 * decoding.
 */
#include "engine/Manager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/ConfigCodec.h"
#include "engine/Disabler.h"
#include "engine/ManagerLink.h"
#include "engine/Params.h"
#include "engine/StartSteps.h"
#include "engine/content/ContentRenderer.h"
#include "library/Func.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/URLLoader.h"
#include "runtime/process/ProcessState.h"
#include "runtime/text/TextField.h"

namespace engine {

namespace {

// Held by the process state, so the manager ends before the runtime registries its objects leave.
std::unique_ptr<Manager>& instanceSlot() { return rt::ProcessState::instance().get<std::unique_ptr<Manager>>(); }

constexpr int kDebugTextMaxLines = 85;

// Calls `done` at "complete" and `failed` with the reason at "ioError" of `events`.
void watchLoad(rt::EventDispatcher& events, std::function<void()> done, std::function<void(std::string)> failed) {
    events.addEventListener(rt::Event::COMPLETE, [done = std::move(done)](rt::Event&) { done(); });
    events.addEventListener(rt::IOErrorEvent::IO_ERROR, [failed = std::move(failed)](rt::Event& e) {
        auto* io = dynamic_cast<rt::IOErrorEvent*>(&e);
        failed(io ? io->text() : std::string("load failed"));
    });
}

// A finite, non-zero number option.
std::optional<double> nonZero(const rt::Value& v) {
    // 0, NaN and the infinities count as not given, so a param keeps its value when the option is
    // missing. An explicit 0 likewise leaves a frame's x or y in force.
    double n = v.toNumber();
    if (std::isfinite(n) && n != 0) return n;
    return std::nullopt;
}

rt::Value requestToValue(const rt::URLRequest& request) {
    return rt::ValueObject{
        {"url", request.url},
        {"data", request.data},
        {"method", request.method == rt::URLRequestMethod::Post ? "POST" : "GET"},
    };
}

void requestFromValue(const rt::Value& v, rt::URLRequest& request) {
    // Only strings replace url and data, so a hook that leaves them alone, or sets another type,
    // keeps the request's own. Any method text other than exactly POST gives Get.
    if (v.get("url").isString()) request.url = v.get("url").toString();
    if (v.get("data").isString()) request.data = v.get("data").toString();
    request.method = v.get("method").toString() == "POST" ? rt::URLRequestMethod::Post : rt::URLRequestMethod::Get;
}

// The concatenated character data of an element.
std::string textOf(pugi::xml_node node) {
    // A CDATA section splits an element's text into several nodes, so the first one alone could be
    // just a part.
    std::string out;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
    return out;
}

bool hasElementChildren(pugi::xml_node node) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element) return true;
    return false;
}

std::string xmlOf(pugi::xml_node node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

}  // namespace

Manager& Manager::getInstance() {
    // Created at first use, and again at the first call after resetInstance(). A reference held
    // across a reset dangles.
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new Manager());
    return *slot;
}

void Manager::resetInstance() { instanceSlot().reset(); }

// The manager is looked up at each use, so a link still works after resetInstance().
Manager& ManagerLink::operator*() const { return Manager::getInstance(); }
Manager* ManagerLink::operator->() const { return &Manager::getInstance(); }
ManagerLink::operator Manager*() const { return &Manager::getInstance(); }

Manager::Manager() = default;

Manager::~Manager() {
    // The pending start timer captures this and must not fire once the manager is gone.
    delay_.kill();
}

// --- parameters

Params& Manager::parameters() {
    if (!params_) params_ = std::make_unique<Params>();
    return *params_;
}

rt::Value Manager::param(std::string_view name) { return parameters().get(name); }

void Manager::param(std::string_view name, rt::Value value) {
    // Null and undefined are ignored, so a param can't be cleared this way.
    if (!value.isNullish()) parameters().set(name, std::move(value));
}

// --- config

std::shared_ptr<pugi::xml_document> Manager::configXML() { return parameters().config; }

std::string Manager::config(std::string_view name) {
    auto doc = configXML();
    if (!doc) return "";
    const std::string key(name);  // pugixml compares against the pointer while it iterates
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : doc->document_element().children(key.c_str())) found.push_back(child);
    // A single element without child elements gives its bare text: a pages element holding 12
    // gives "12". Several matches, or one with child elements, give their XML joined by line
    // feeds, and no match gives an empty string.
    if (found.size() == 1 && !hasElementChildren(found[0])) return textOf(found[0]);
    std::string out;
    for (size_t i = 0; i < found.size(); ++i) out += (i ? "\n" : "") + xmlOf(found[i]);
    return out;
}

// Only the exact text "true" counts; "TRUE", "1" and a missing element are all false.
bool Manager::rtl() { return config("rtl") == "true"; }

std::shared_ptr<pugi::xml_document> Manager::parseXML(std::string_view text) {
    // Trimming drops the white space around text, so a number set on a line of its own reads as
    // the bare number.
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_trim_pcdata, pugi::encoding_utf8);
    // Failure throws instead of returning null, so a caller that assigns the result keeps its
    // earlier document.
    if (!result)
        throw std::runtime_error(std::string(result.description()) + " at offset " + std::to_string(result.offset));
    if (!doc->document_element()) throw std::runtime_error("no root element");
    return doc;
}

std::shared_ptr<pugi::xml_document> Manager::decode(std::string_view text) {
    return parseXML(ConfigCodec::decode(text));
}

std::string Manager::encode(std::string_view text) { return ConfigCodec::encode(text); }

// --- classes

rt::ClassDomain::Factory Manager::getClass(std::string_view className, const std::shared_ptr<rt::ClassDomain>& domain) {
    // The host's registered assets are searched first, by exact name, and the class domain after
    // them. A lookup that throws is logged and gives an empty factory.
    try {
        rt::Value assets = param("classAssets");
        for (size_t i = 0; i < assets.length(); ++i) {
            rt::Value entry = assets.at(i);
            if (entry.at(0).toString() != className) continue;
            rt::Value value = entry.at(1);
            if (!value.toBoolean()) break;  // an empty registration sends the lookup to the domain
            // A function is called for each new instance, while a registered object is handed out
            // as the same instance every time. Any other truthy value gives an empty factory
            // without asking the domain.
            if (value.isFunction()) return [value] { return value.call().displayObject(); };
            if (auto object = value.displayObject()) return [object] { return object; };
            return {};
        }
        return lib::Func::getClass(className, domain ? domain : cxDomain);
    } catch (const std::exception& e) {
        log("getClass " + std::string(className) + ": " + e.what());
        return {};
    }
}

std::shared_ptr<rt::DisplayObject> Manager::newInstance(std::string_view className,
                                                        const std::shared_ptr<rt::ClassDomain>& domain) {
    auto factory = getClass(className, domain);
    return factory ? factory() : nullptr;
}

void Manager::addClassAsset(std::string className, rt::Value value) {
    // Added at the end, and getClass() stops at the first match, so an earlier registration of the
    // same name wins.
    param("classAssets").push(rt::ValueArray{rt::Value(std::move(className)), std::move(value)});
}

// --- host

rt::Value Manager::hook(std::string_view name, const rt::ValueArray& args) {
    // The name gets the suffix Hook: hook("loadAsset") calls the host's loadAssetHook. Without
    // such a function the result is an empty value, so every hook is optional.
    rt::Value method = options.get("hooksClass").get(std::string(name) + "Hook");
    return method.isFunction() ? method.call(args) : rt::Value();
}

rt::Value Manager::getSharedOb() { return hook("getSharedOb"); }

rt::Value Manager::rootFunc(const std::string& funcName, rt::Value params) {
    return hook("rootFunc", {rt::Value(funcName), std::move(params)});
}

void Manager::log(const rt::Value& value) {
    if (debugTxt) {
        std::string text = debugTxt->text();
        // Starts the text afresh once it holds more than 85 line feeds, so a long session can't
        // grow it without end.
        if (std::count(text.begin(), text.end(), '\n') > kDebugTextMaxLines) text.clear();
        debugTxt->setText(text + value.toString() + "\n\r");
    }
    // The host's log option is taken in firstStartSetUp(), so messages before that, such as the
    // first "sub: 0", come too early for it.
    if (externalLog.isFunction()) externalLog.call({value});
}

rt::URLRequest Manager::getURLRequest(std::string_view objective, const rt::Value& params) {
    log("getURLRequest " + std::string(objective));
    log(params);
    log(params.get("file"));
    // GET_FILE is the one objective served; others give a default request.
    if (objective == GET_FILE) return rt::URLRequest(params.get("file").toString());
    return {};
}

std::shared_ptr<ContentRenderer> Manager::contentRenderer() { return parameters().contentRenderer; }

rt::ListenerId Manager::addListener(const std::shared_ptr<rt::EventDispatcher>& dispatcher, std::string type,
                                    rt::EventDispatcher::Listener listener) {
    return listeners.add(dispatcher, std::move(type), std::move(listener));
}

// --- start

void Manager::start(const std::shared_ptr<rt::MovieClip>& root, rt::Value startOptions,
                    std::shared_ptr<StartSteps> steps) {
    root_ = root;
    steps_ = std::move(steps);
    // Anything but an object becomes an empty one, so later option reads find nothing and the
    // defaults apply.
    options = startOptions.isObject() ? std::move(startOptions) : rt::Value::object();
    const uint64_t run = ++run_;  // a start in progress is superseded: its pending loads are ignored
    // After a completed start the steps run within this call, without the timer.
    if (ready) {
        step1(0);
        return;
    }
    if (!cxDomain) {
        cxDomain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
        _3DDomain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    }
    delay_.kill();
    delay_ = zentrik::TimeOut(100, [this, run] {
        if (current(run)) step1(0);
    });
}

void Manager::step1(int subStep) {
    log("sub: " + std::to_string(subStep));
    switch (subStep) {
        case 0:
            initialize();
            step1(1);
            break;
        case 1:
            // A loaded library is kept for later starts, which go straight on to the config; that
            // is read anew each time.
            if (repositoryLoaded_)
                step1(2);
            else
                loadRepository();
            break;
        case 2:
            loadConfig();
            break;
        case 3:
            if (!steps_->startParts(*this)) break;  // the controller logged why no page can show
            step1(4);
            break;
        default:
            // Set before the announcement, so a listener that calls start() again takes the
            // immediate path.
            ready = true;
            steps_->announceReady(*this);
            break;
    }
}

void Manager::initialize() {
    // Later sources win: the frame first, then the non-zero number options. A frame 800 wide with
    // a width option of 1024 gives w = 1024.
    if (auto frame = options.get("frame").displayObject()) {
        param("w", frame->width());
        param("h", frame->height());
        param("x", frame->x());
        param("y", frame->y());
    }
    if (auto v = nonZero(options.get("width"))) param("w", *v);
    if (auto v = nonZero(options.get("height"))) param("h", *v);
    if (auto v = nonZero(options.get("x"))) param("x", *v);
    if (auto v = nonZero(options.get("y"))) param("y", *v);
    std::string basePath = options.get("basePath").isNullish() ? "" : options.get("basePath").toString();
    if (!basePath.empty()) {
        param("basePath", basePath);
        // Along with a basePath even an empty dataPath is taken over; without one, only a
        // non-empty dataPath replaces the param.
        if (options.has("dataPath")) param("dataPath", options.get("dataPath").toString());
    }
    rt::Value dataPath = options.get("dataPath");
    if (!dataPath.isNullish() && !dataPath.toString().empty()) param("dataPath", dataPath.toString());

    // Kept as a value and not a bool, because firstStartSetUp() also compares it with the string
    // "iOS".
    mobile = options.get("mobile").isNullish() ? rt::Value(false) : options.get("mobile");
    if (isMobile()) {
        param("alwaysSmooth", false);
        param("pageBlurEnabled", false);
    }
    // Separate from ready: a start that follows a failed config repeats the steps above, but must
    // not add the stage listeners or the debug text twice.
    if (!initialized_) {
        initialized_ = true;
        firstStartSetUp();
    }
}

void Manager::firstStartSetUp() {
    // Has to come before the loads, since the library and the config module are loaded into
    // cxDomain.
    if (mobile.isString() && mobile.toString() == "iOS" && moduleDomain) cxDomain = moduleDomain;
    steps_->makeParts(*this);
    // Tweens resolve overlaps by default (rt::TweenOverwrite::Auto): nothing to switch on here.
    externalLog = options.get("log");
    takeRenderer();
    if (param("debugTxt").toBoolean()) makeDebugText();
    // Called before the library and config paths are built from the params.
    hook("initialize", {parameters().bag()});
    listenToStage();
}

void Manager::takeRenderer() {
    auto renderer = std::dynamic_pointer_cast<ContentRenderer>(options.get("contentRenderer").displayObject());
    // An option that is not a ContentRenderer counts as missing. The built-in one is written back,
    // so the options name the renderer in use.
    if (!renderer) {
        auto builtIn = ContentRenderer::makeBuiltIn();
        options.set("contentRenderer", rt::Value(builtIn));
        renderer = std::dynamic_pointer_cast<ContentRenderer>(builtIn);
    }
    parameters().contentRenderer = renderer;
    renderer->init(*this);
}

void Manager::makeDebugText() {
    debugTxt = std::make_shared<rt::TextField>();
    debugTxt->setWidth(800);
    debugTxt->setHeight(800);
    debugTxt->setMultiline(true);
    debugTxt->setBorder(true);
    // Otherwise the 800 x 800 field would catch mouse events meant for the content beneath it.
    debugTxt->setMouseEnabled(false);
    if (auto r = root()) r->addChild(debugTxt);
}

void Manager::listenToStage() {
    auto r = root();
    auto stage = r ? r->stage() : nullptr;
    if (!stage) {
        log("engine root is not on the stage: press and release are not followed");
        return;
    }
    // Followed on the stage, so that a release outside the engine's root still clears mouseDown.
    addListener(stage, rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) { mouseDown = true; });
    addListener(stage, rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { mouseDown = false; });
}

rt::URLRequest Manager::requestThroughHook(const char* kind, rt::URLRequest request) {
    rt::Value asValue = requestToValue(request);
    // The hook changes asValue in place and its return value is ignored. Without a hook the
    // request comes back as it went in.
    hook("loadAsset", {rt::Value(kind), asValue});
    requestFromValue(asValue, request);
    return request;
}

void Manager::loadRepository() {
    std::string file = param("basePath").toString() + "Repository." + param("configFileExtension").toString();
    rt::URLRequest request =
        requestThroughHook("repository", getURLRequest(GET_FILE, rt::ValueObject{{"file", file}}));
    const uint64_t run = run_;
    repositoryLoader_ = std::make_shared<zentrik::DynamicLoader>();
    watchLoad(
        *repositoryLoader_->contentLoaderInfo(),
        [this, run] {
            if (!current(run)) return;
            repositoryLoaded_ = true;
            step1(2);
        },
        [this, run, url = request.url](const std::string& reason) {
            if (!current(run)) return;
            // The host's registered class assets still serve; the next start tries the library again.
            log("asset library " + url + " failed to load: " + reason + "; going on without it");
            step1(2);
        });
    // Started once both listeners are in place, so an outcome reported at once is not missed.
    repositoryLoader_->startLoad(request, rt::LoaderContext{cxDomain});
}

void Manager::loadConfig() {
    const std::string dataPath = param("dataPath").toString();
    // With configDebug the config is plain XML text; otherwise it is a module that carries the
    // text in its stored form.
    if (param("configDebug").toBoolean())
        loadPlainConfig(requestThroughHook("config", rt::URLRequest(dataPath + "config.xml")));
    else
        loadStoredConfig(requestThroughHook(
            "config", rt::URLRequest(dataPath + "config." + param("configFileExtension").toString())));
}

void Manager::loadPlainConfig(rt::URLRequest request) {
    auto loader = std::make_shared<rt::URLLoader>(rt::URLLoaderDataFormat::Text);
    plainConfigLoader_ = loader;
    const uint64_t run = run_;
    // The listener belongs to the loader, so a shared pointer in it would form a cycle and keep
    // the loader alive.
    std::weak_ptr<rt::URLLoader> weak = loader;
    watchLoad(
        *loader,
        [this, run, weak, url = request.url] {
            auto l = weak.lock();
            if (!l || !current(run)) return;
            // Capturing l by reference holds because configArrived() calls the function before it
            // returns.
            configArrived(url, [&] { parameters().config = parseXML(l->data()); });
        },
        [this, run, url = request.url](const std::string& reason) {
            if (current(run)) configFailed(url, reason);
        });
    loader->load(request);
}

void Manager::loadStoredConfig(rt::URLRequest request) {
    configLoader_ = std::make_shared<zentrik::DynamicLoader>();
    const uint64_t run = run_;
    std::weak_ptr<zentrik::DynamicLoader> weak = configLoader_;
    watchLoad(
        *configLoader_->contentLoaderInfo(),
        [this, run, weak, url = request.url] {
            auto l = weak.lock();
            if (!l || !current(run)) return;
            // A module without content, or whose xml field is not a string, is handled as a failed
            // config.
            rt::Value xml = l->content() ? l->content()->field("xml") : rt::Value();
            if (!xml.isString()) {
                configFailed(url, "the module has no xml text");
                return;
            }
            configArrived(url, [&] { applyConfigXML(xml.toString()); });
        },
        [this, run, url = request.url](const std::string& reason) {
            if (current(run)) configFailed(url, reason);
        });
    configLoader_->startLoad(request, rt::LoaderContext{cxDomain});
}

void Manager::applyConfigXML(const std::string& storedText) {
    // Decoding is on unless the hook sets enabled to false in this object, as a host that supplies
    // plain XML can.
    rt::Value encoding = rt::ValueObject{{"enabled", true}};
    hook("applyConfigXMLPre", {encoding});
    parameters().config = encoding.get("enabled").toBoolean() ? decode(storedText) : parseXML(storedText);
}

void Manager::configArrived(const std::string& path, const std::function<void()>& apply) {
    try {
        apply();
    } catch (const std::exception& e) {
        configFailed(path, e.what());
        return;
    }
    // Outside the try, so an exception thrown while the parts start is not logged as an unreadable
    // config.
    step1(3);
}

void Manager::configFailed(const std::string& path, const std::string& reason) {
    // The start stops here: without a config there is no book; an earlier config stays in use.
    log("engine config " + path + " could not be read: " + reason);
}

}  // namespace engine
