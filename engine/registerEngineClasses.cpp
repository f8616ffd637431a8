/*
 * Registers CorvadexV2 with the class registry under its own CODE_ENTRY, paired with its factory.
 */
#include "engine/registerEngineClasses.h"

#include "engine/CorvadexV2.h"
#include "runtime/modules/ClassRegistry.h"

namespace engine {

void registerEngineClasses() {
    rt::ClassRegistry::instance().defineCodeEntry(CorvadexV2::CODE_ENTRY, rt::ClassRegistry::factoryOf<CorvadexV2>());
}

}  // namespace engine
