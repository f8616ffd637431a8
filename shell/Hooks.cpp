/*
 * Gives the engine a plain object of functions and passes its calls on to the shell. An engine
 * call enters a function made in create(), goes to the shared Hooks instance and from there to the
 * live Manager, which either calls the host's hook or answers itself. The Manager is looked up
 * again on each call, because the one that was there when the object was made may have been
 * removed since.
 */
#include "shell/Hooks.h"

#include <memory>
#include <string_view>

#include "runtime/storage/SharedObject.h"
#include "shell/Manager.h"

namespace shell {

namespace {

rt::Value arg(const rt::ValueArray& args, size_t i) { return i < args.size() ? args[i] : rt::Value(); }

// The host's hook of that name, when the shell is still there.
rt::Value relayToHost(std::string_view name, const rt::ValueArray& args) {
    // Manager::hook appends "Hook" to the name, so "initialize" reaches the host's
    // "initializeHook".
    Manager* mg = Manager::live();
    return mg ? mg->hook(name, args) : rt::Value();
}

}  // namespace

rt::Value Hooks::create() {
    // The functions share this one instance, which lives as long as one of them is held.
    auto h = std::make_shared<Hooks>();
    auto relay = [h](void (Hooks::*method)(const rt::Value&)) {
        return rt::ValueFunction([h, method](const rt::ValueArray& args) {
            ((*h).*method)(arg(args, 0));
            return rt::Value();
        });
    };
    return rt::ValueObject{
        {"applyConfigXMLPreHook", relay(&Hooks::applyConfigXMLPreHook)},
        {"initializeHook", relay(&Hooks::initializeHook)},
        {"loadAssetHook", rt::ValueFunction([h](const rt::ValueArray& args) {
             h->loadAssetHook(arg(args, 0), arg(args, 1));
             return rt::Value();
         })},
        {"buildControlBtnsPostHook", relay(&Hooks::buildControlBtnsPostHook)},
        {"manualFlipStartHook", relay(&Hooks::manualFlipStartHook)},
        {"manualFlipEndHook", relay(&Hooks::manualFlipEndHook)},
        {"getSharedObHook", rt::ValueFunction([h](const rt::ValueArray&) { return h->getSharedObHook(); })},
        {"dialogHook", rt::ValueFunction([h](const rt::ValueArray& args) { return h->dialogHook(arg(args, 0)); })},
        {"rootFuncHook", rt::ValueFunction([h](const rt::ValueArray& args) {
             return h->rootFuncHook(arg(args, 0), arg(args, 1));
         })},
    };
}

void Hooks::applyConfigXMLPreHook(const rt::Value& encoding) {
    // Set before the relay, so the host's hook already finds the flag as true.
    encoding.set("enabled", true);
    relayToHost("applyConfigXMLPre", {encoding});
}

void Hooks::initializeHook(const rt::Value& params) { relayToHost("initialize", {params}); }

// The host's name differs from the engine's: loadAssetHook arrives there as loadCXAssetHook.
void Hooks::loadAssetHook(const rt::Value& kind, const rt::Value& request) { relayToHost("loadCXAsset", {kind, request}); }

void Hooks::buildControlBtnsPostHook(const rt::Value& bar) { relayToHost("buildControlBtnsPost", {bar}); }

void Hooks::manualFlipStartHook(const rt::Value& transition) { relayToHost("manualFlipStart", {transition}); }

void Hooks::manualFlipEndHook(const rt::Value& transition) { relayToHost("manualFlipEnd", {transition}); }

rt::Value Hooks::getSharedObHook() {
    Manager* mg = Manager::live();
    std::shared_ptr<rt::SharedObject> store = mg ? mg->sharedOb : nullptr;
    if (!store) return {};
    // Both fields belong to the store that is open at the time of this call. flush captures the
    // store, so it can still write after the Manager has gone, and it looks the Manager up afresh
    // for the log line.
    return rt::ValueObject{
        {"data", store->data()},
        {"flush", rt::ValueFunction([store](const rt::ValueArray&) {
             if (auto written = store->flush(); !written) {
                 if (Manager* live = Manager::live())
                     live->log("the per-book store " + store->name() + " was not written: " + written.error);
                 return rt::Value(false);
             }
             return rt::Value(true);
         })},
    };
}

rt::Value Hooks::dialogHook(const rt::Value& key) {
    Manager* mg = Manager::live();
    return mg ? mg->dialog(key.toString()) : rt::Value();
}

rt::Value Hooks::rootFuncHook(const rt::Value& name, const rt::Value& args) {
    Manager* mg = Manager::live();
    if (!mg) return {};
    // Arguments that are no array count as none. For "getParam" with ["device"] the root function
    // gets one argument and returns that parameter.
    rt::ValueArray list;
    if (auto a = args.arrayRef()) list = *a;
    return mg->rootFunc(name.toString(), list);
}

}  // namespace shell
