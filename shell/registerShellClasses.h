#pragma once

namespace shell {

// Registers every compiled-in class that a module of the shell may name: the engine's code entry
// and transitions, and the behaviour classes skin symbols bind to (the library's SimpleBtn).
// Runs before the first module loads; calling it again is harmless.
void registerShellClasses();

}  // namespace shell
