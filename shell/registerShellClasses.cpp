/*
 * Runs the engine's own registration first, then has SimpleBtn define its class in the shared
 * ClassRegistry instance.
 */
#include "shell/registerShellClasses.h"

#include "engine/control/registerEngineClasses.h"
#include "library/Zentrik/UI/SimpleBtn.h"
#include "runtime/modules/ClassRegistry.h"

namespace shell {

void registerShellClasses() {
    engine::registerEngineClasses();
    zentrik::SimpleBtn::defineClass(rt::ClassRegistry::instance());
}

}  // namespace shell
