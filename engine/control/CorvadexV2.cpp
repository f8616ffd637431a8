/*
 * Connects the host to the Manager: start() passes this root and a new EngineParts to it, and
 * corvadexV2 points to the latest instance.
 */
#include "engine/control/CorvadexV2.h"

#include "engine/Manager.h"
#include "engine/control/EngineParts.h"

namespace engine {

CorvadexV2::CorvadexV2(rt::Timeline timeline) : CXAPI(std::move(timeline)) {
    corvadexV2 = this;
}

CorvadexV2::~CorvadexV2() {
    // With two instances, destroying the older one leaves the pointer to the newer one intact.
    if (corvadexV2 == this) corvadexV2 = nullptr;
}

void CorvadexV2::start(rt::Value options) {
    try {
        auto self = std::static_pointer_cast<CXAPI>(sharedObject());
        Manager::getInstance().start(self, options.isNullish() ? rt::Value::object() : std::move(options),
                                     std::make_shared<EngineParts>());
    } catch (...) {
        // The host's start call never fails; what the first start does later runs from its timer.
    }
}

void CorvadexV2::setModuleDomain(std::shared_ptr<rt::ClassDomain> domain) {
    Manager::getInstance().moduleDomain = std::move(domain);
}

void CorvadexV2::debug(std::string name, rt::Value value) {
    while (_debugObs.get(name).toBoolean()) name += " copy";
    _debugObs.set(name, std::move(value));
}

}  // namespace engine
