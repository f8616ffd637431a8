/*
 * Keeps the one shell Manager and the lookups that shell code goes through: parameters, settings,
 * texts, classes, host hooks and root functions. Calls leave it in two directions: hook() goes to
 * the host's object in options, rootFunc() to function fields on the root, which is held weakly.
 * Parameters are made on first use, so they can be read before a book is loaded, while text and
 * class lookups widen once the settings are there. kill() empties the Manager at the end of a run;
 * resetInstance() also removes it.
 */
#include "shell/Manager.h"

#include <algorithm>
#include <cmath>

#include "engine/control/CorvadexV2.h"
#include "library/Func.h"
#include "runtime/display/DisplayObject.h"
#include "runtime/display/Stage.h"
#include "runtime/device/Device.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLLoader.h"
#include "runtime/storage/SharedObject.h"
#include "runtime/text/TextField.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Lang.h"
#include "shell/Notifier.h"
#include "shell/Params.h"
#include "shell/Screen.h"

namespace shell {

namespace {

// The debug text is emptied before a line is appended once it is longer than this.
constexpr size_t kDebugTextMaxChars = 1100;

// Made on first use, so the start-up order of other statics does not matter. A null pointer means
// that there is no Manager.
std::unique_ptr<Manager>& slot() {
    static std::unique_ptr<Manager> instance;
    return instance;
}

// Strips just the space character: "Calvenor", "Geography Grade7" and "12" joined become
// "CalvenorGeographyGrade712".
std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A file's text as part of a log line: control characters as spaces, and not too long.
std::string oneLine(std::string text) {
    constexpr size_t kShown = 40;
    if (text.size() > kShown) {
        // Byte 40 is the first one dropped. If a two-byte character fills bytes 39 and 40, cut
        // moves back to 39 and the whole character goes.
        size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        text = text.substr(0, cut) + "...";
    }
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

}  // namespace

Manager& Manager::getInstance() {
    auto& instance = slot();
    if (!instance) instance.reset(new Manager());
    return *instance;
}

// Makes no Manager, unlike getInstance(), so a late callback cannot bring one back after
// resetInstance().
Manager* Manager::live() { return slot().get(); }

void Manager::resetInstance() {
    // kill() runs while the slot is still filled, so code that it calls can still find the Manager
    // through live().
    if (slot()) slot()->kill();
    slot().reset();
}

Manager::Manager() = default;

Manager::~Manager() {
    timer_.kill();
    readyWatch_.kill();
}

// --- parameters

Params& Manager::parameters() {
    if (!params_) params_ = std::make_unique<Params>();
    return *params_;
}

rt::Value Manager::param(std::string_view name) { return parameters().get(name); }

void Manager::param(std::string_view name, rt::Value value) {
    // Null and undefined do not clear a parameter; its old value stays.
    if (value.isNullish()) {
        parameters().get(name);  // an unknown key still fails
        return;
    }
    parameters().set(name, std::move(value));
}

std::shared_ptr<pugi::xml_document> Manager::settingsXML() { return parameters().settingsXML; }

std::string Manager::setting(std::string_view path) {
    auto doc = settingsXML();
    if (!doc) return "";
    pugi::xml_node node = doc->document_element();
    size_t begin = 0;
    // Takes one path step a round. For "brand/name" it reads "brand" (0 to 5), then "name" (6 to
    // 10); begin is then 11, past the size of 10, and the loop ends. A missing element ends it
    // early.
    while (node && begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        node = node.child(std::string(path.substr(begin, end - begin)).c_str());
        begin = end + 1;
    }
    return node ? node.text().get() : "";
}

bool Manager::settingFlag(std::string_view path) { return setting(path) == "true"; }

int Manager::pageCount() {
    const std::string text = setting("pages");
    const double pages = rt::Value::stringToNumber(text);
    // NaN fails the comparisons and 12.5 fails the floor test; both lead to the fallback of 1.
    if (pages >= 1 && pages <= kMaxPages && pages == std::floor(pages)) return int(pages);
    log("the settings file " + settingsFile() + ": pages \"" + oneLine(text) + "\" is no page count from 1 to " +
        std::to_string(kMaxPages) + "; the book counts as one page");
    return 1;
}

// --- lookups

rt::Value Manager::lang(const std::string& key) {
    // Before the settings there is no language: every key stands for itself.
    if (!settingsXML()) return key;
    // A class outranks a built-in text: for French and "go" a class found for French_go gives a
    // function that calls its factory, not a string. That is why langText() tests isString().
    const std::string language = setting("language");
    if (auto factory = getClass(language + "_" + key, langDomain))
        return rt::ValueFunction([factory](const rt::ValueArray&) { return rt::Value(factory()); });
    if (!langs_) langs_ = std::make_unique<Lang>();
    if (auto text = langs_->getString(language, key)) return *text;
    return key;
}

std::string Manager::langText(const std::string& key) {
    rt::Value text = lang(key);
    return text.isString() ? text.toString() : key;
}

rt::ClassDomain::Factory Manager::getClass(const std::string& name, std::shared_ptr<rt::ClassDomain> domain) {
    if (!domain) domain = defaultDomain;
    // The hook answers by writing a class name into this object; its return value is ignored.
    rt::Value holder = rt::ValueObject{{"className", ""}};
    try {
        hook("getClass", {rt::Value(name), holder});
    } catch (const std::exception& e) {
        log("getClass hook for " + name + ": " + e.what());
    }
    const std::string named = holder.get("className").toString();
    // The first name that resolves wins. For "Logo" with device mobile and language French the
    // order is the hook's name, Logo_mobile, Logo_French, Logo.
    std::vector<std::string> candidates;
    if (!named.empty()) candidates.push_back(named);
    const rt::Value device = parameters().get("device");
    if (!device.isNullish()) candidates.push_back(name + "_" + device.toString());
    if (settingsXML()) candidates.push_back(name + "_" + setting("language"));
    candidates.push_back(name);
    for (const std::string& candidate : candidates)
        if (auto factory = lib::Func::getClass(candidate, domain)) return factory;
    return {};
}

std::shared_ptr<rt::DisplayObject> Manager::newInstance(const std::string& name,
                                                        std::shared_ptr<rt::ClassDomain> domain) {
    auto factory = getClass(name, std::move(domain));
    return factory ? factory() : nullptr;
}

rt::Value Manager::hook(std::string_view name, const rt::ValueArray& args) {
    rt::Value method = options.get("hooksClass").get(std::string(name) + "Hook");
    return method.isFunction() ? method.call(args) : rt::Value();
}

void Manager::log(const rt::Value& x) {
    if (debugTxt) {
        std::string text = debugTxt->text();
        // Tested before the append, so a text of exactly 1100 bytes still grows by one line and
        // the next call empties it.
        if (text.size() > kDebugTextMaxChars) text.clear();
        debugTxt->setText(text + x.toString() + "\n\r");
    }
    if (externalLog_.isFunction()) externalLog_.call({x});
    if (parameters().get("debug").toBoolean()) rootFunc("log", {x});
}

rt::Value Manager::logFunction() {
    return rt::ValueFunction([](const rt::ValueArray& args) {
        if (Manager* mg = live()) mg->log(args.empty() ? rt::Value() : args[0]);
        return rt::Value();
    });
}

rt::Value Manager::rootFunc(const std::string& name, const rt::ValueArray& args) {
    auto r = root.lock();
    if (!r) return {};
    rt::Value function = r->field(name);
    return function.isFunction() ? function.call(args) : rt::Value();
}

rt::Value Manager::dialog(const std::string& key) { return rootFunc("dialog", {lang(key)}); }

// The key is sent untranslated, because the root function "toast" passes it through langText()
// itself.
void Manager::toast(const std::string& key, bool longDuration) { rootFunc("toast", {rt::Value(key), longDuration}); }

bool Manager::brandSupported() {
    for (const char* path : {"brand/name", "brand/link", "brand/logo", "brand/icon"})
        if (!setting(path).empty()) return true;
    return false;
}

void Manager::parseProfile(const std::string& profile) {
    if (profile == "mobile") param("device", "mobile");
}

std::string Manager::storeName(const std::string& bookName, const std::string& id) {
    // The whole name is the key: cut to its last 10 characters, two books with one id would share
    // their bookmarks and notes ("Geography Grade7", "History Grade7").
    return withoutSpaces("Calvenor" + bookName + id);
}

// --- for a host

void Manager::closeBook() {
    auto r = root.lock();
    if (!r) return;
    // Removes from the top down, so the lowest child of the stage and of the root stay. A root
    // that is off the stage loses just its own children.
    if (auto stage = r->stage())
        while (stage->numChildren() > 1) stage->removeChildAt(stage->numChildren() - 1);
    while (r->numChildren() > 1) r->removeChildAt(r->numChildren() - 1);
}

void Manager::disposeCX() {
    if (cx) cx->dispose();
}

void Manager::kill() {
    // The timers stop first, so neither fires into a Manager that is already partly emptied.
    timer_.kill();
    readyWatch_.kill();
    ++run_;  // loads still in flight are dropped when they end
    moduleLoader_.reset();
    textLoader_.reset();
    param("basePath", "");
    param("dataPath", "");
    hooks = rt::Value();
    ntf.reset();
    splash.reset();
    if (ui) ui->kill();
    ui.reset();
    removeListeners();
    defaultDomain.reset();
    designDomain.reset();
    langDomain.reset();
}

rt::ListenerId Manager::addListener(const std::shared_ptr<rt::EventDispatcher>& dispatcher, std::string type,
                                    rt::EventDispatcher::Listener listener) {
    return listeners.add(dispatcher, std::move(type), std::move(listener));
}

void Manager::removeListener(rt::ListenerId id) { listeners.remove(id); }

void Manager::removeListeners() { listeners.removeAll(); }

}  // namespace shell
