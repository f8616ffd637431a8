#pragma once

#include "runtime/values/Value.h"

namespace shell {

// The hooks object that the shell hands the engine as its start option `hooksClass`. Most methods
// relay the engine's hook to the shell's own host (Manager::hook); three answer from the shell:
// the per-book store, a message prompt and the root functions. Relays never pass a result back.
class Hooks {
public:
    // The object the engine calls: {"applyConfigXMLPreHook": function, ...}. The engine may keep it
    // beyond the shell Manager's life: then every method does nothing and gives nothing.
    static rt::Value create();

    void applyConfigXMLPreHook(const rt::Value& encoding);
    void initializeHook(const rt::Value& params);
    void loadAssetHook(const rt::Value& kind, const rt::Value& request);
    void buildControlBtnsPostHook(const rt::Value& bar);
    void manualFlipStartHook(const rt::Value& transition);
    void manualFlipEndHook(const rt::Value& transition);
    // The per-book store as the engine reads it: {data: the record's fields, flush: function};
    // undefined before the store is open.
    rt::Value getSharedObHook();
    rt::Value dialogHook(const rt::Value& key);
    rt::Value rootFuncHook(const rt::Value& name, const rt::Value& args);
};

}  // namespace shell
