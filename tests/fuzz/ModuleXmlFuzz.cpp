// module.xml, read and checked.
#include "runtime/modules/ModuleReader.h"
#include "tests/fuzz/FuzzInput.h"

// The result is dropped: only a crash or a sanitizer report counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::ModuleReader::read(fuzz::bytesOf(data, size), "fuzz/module.xml");
    return 0;
}
