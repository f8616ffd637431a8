/*
 * Ties class names to factories in the two registries, so that the engine root and the transitions
 * can be created by name, with a new transition object from each factory call.
 */
#include "engine/control/registerEngineClasses.h"

#include "engine/control/CorvadexV2.h"
#include "engine/transitions/PageFlip.h"
#include "engine/transitions/PageSlide.h"
#include "engine/transitions/Transition.h"
#include "runtime/modules/ClassRegistry.h"

namespace engine {

void registerEngineClasses() {
    rt::ClassRegistry::instance().defineCodeEntry(CorvadexV2::CODE_ENTRY, rt::ClassRegistry::factoryOf<CorvadexV2>());
    Transition::define("PageFlip", [] { return std::make_shared<PageFlip>(); });
    Transition::define("PageSlide", [] { return std::make_shared<PageSlide>(); });
}

}  // namespace engine
