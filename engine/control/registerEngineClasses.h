#pragma once

namespace engine {

// Registers the engine's compiled-in classes: the code entry "CorvadexV2" with rt::ClassRegistry
// and the built transitions by name. Called once at start-up by the host program; calling it again
// is harmless.
void registerEngineClasses();

}  // namespace engine
