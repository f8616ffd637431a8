#include "shell/Hooks.h"

#include <memory>

#include "runtime/storage/SharedObject.h"
#include "shell/Manager.h"

namespace shell {

namespace {

rt::Value arg(const rt::ValueArray& args, size_t i) { return i < args.size() ? args[i] : rt::Value(); }

}  // namespace

rt::Value Hooks::create(Manager& mg) {
    auto h = std::make_shared<Hooks>(mg);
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
    encoding.set("enabled", true);
    mg_.hook("applyConfigXMLPre", {encoding});
}

void Hooks::initializeHook(const rt::Value& params) { mg_.hook("initialize", {params}); }

void Hooks::loadAssetHook(const rt::Value& kind, const rt::Value& request) { mg_.hook("loadCXAsset", {kind, request}); }

void Hooks::buildControlBtnsPostHook(const rt::Value& bar) { mg_.hook("buildControlBtnsPost", {bar}); }

void Hooks::manualFlipStartHook(const rt::Value& transition) { mg_.hook("manualFlipStart", {transition}); }

void Hooks::manualFlipEndHook(const rt::Value& transition) { mg_.hook("manualFlipEnd", {transition}); }

rt::Value Hooks::getSharedObHook() {
    std::shared_ptr<rt::SharedObject> store = mg_.sharedOb;
    if (!store) return {};
    return rt::ValueObject{
        {"data", store->data()},
        {"flush", rt::ValueFunction([this, store](const rt::ValueArray&) {
             if (auto written = store->flush(); !written) {
                 mg_.log("the per-book store " + store->name() + " was not written: " + written.error);
                 return rt::Value(false);
             }
             return rt::Value(true);
         })},
    };
}

rt::Value Hooks::dialogHook(const rt::Value& key) { return mg_.dialog(key.toString()); }

rt::Value Hooks::rootFuncHook(const rt::Value& name, const rt::Value& args) {
    rt::ValueArray list;
    if (auto a = args.arrayRef()) list = *a;
    return mg_.rootFunc(name.toString(), list);
}

}  // namespace shell
