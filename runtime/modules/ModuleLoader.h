#pragma once

#include "runtime/loading/ModuleFactory.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleReader.h"

namespace rt {

// Loads module files: reads and checks module.xml, reads the files it names, registers the
// fonts, defines every symbol in the context's domain (a new child of the system domain when it
// has none) and builds the root with its fields. Nothing is defined or registered when the
// manifest, a file, a class or a symbol it uses is wrong; the error then says what and where.
// Main thread only.
class ModuleLoader {
public:
    static ModuleResult load(const ModuleSource& source, const LoaderContext& context, const ModuleLimits& limits = {});
    static ModuleResult load(const ModuleFile& file, const LoaderContext& context, const ModuleLimits& limits = {});
};

// ModuleLoader::load with the default limits: the ModuleFactory that Loader uses.
ModuleResult loadModule(const ModuleSource& source, const LoaderContext& context);
// Makes Loader hand module files to loadModule().
void installModuleFactory();

}  // namespace rt
