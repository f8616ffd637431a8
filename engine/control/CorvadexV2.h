#pragma once

#include <memory>
#include <string>

#include "engine/control/CXAPI.h"
#include "runtime/modules/ClassDomain.h"

namespace engine {

// The engine module's root (the code entry "CorvadexV2"): the host calls start() on it, adds it
// to its own container and uses the CXAPI operations. Any field may be set on it from outside
// (`disableDrag`).
class CorvadexV2 : public CXAPI {
public:
    static constexpr const char* CODE_ENTRY = "CorvadexV2";

    explicit CorvadexV2(rt::Timeline timeline = {});
    ~CorvadexV2() override;

    // Manager::start with this root and the EngineParts; an absent options value becomes an empty
    // object. Whatever the call throws is swallowed.
    void start(rt::Value options = {});
    // The domain the host loaded the engine module into; an "iOS" start looks classes up there.
    void setModuleDomain(std::shared_ptr<rt::ClassDomain> domain);

    // Stores `value` under `name` in _debugObs; a name holding a true value goes on to name + " copy".
    static void debug(std::string name, rt::Value value);

    static inline CorvadexV2* corvadexV2 = nullptr;  // the latest instance
    static inline rt::Value _debugObs = rt::Value::object();
};

}  // namespace engine
