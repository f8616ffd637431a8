// A module file as a ZIP archive: its directory, then the manifest and a file the manifest may name.
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleReader.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const rt::ModuleFile module = rt::ModuleFile::archiveBytes(fuzz::bytesOf(data, size), "fuzz.mod");
    const rt::ModuleLimits limits;
    const auto manifest = module.read(rt::ModuleFile::kManifest, limits.maxManifestBytes);
    if (manifest) rt::ModuleReader::read(manifest.value, module.label(), limits);
    module.read("art/icon.png", limits.maxFileBytes);
    return 0;
}
