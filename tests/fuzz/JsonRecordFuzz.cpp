// A stored record's JSON text; what parses must store again and read back the same.
#include <cstdlib>

#include "runtime/storage/ValueJson.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parsed = rt::ValueJson::parse(fuzz::bytesOf(data, size));
    if (!parsed) return 0;
    const std::string stored = rt::ValueJson::stringify(*parsed);
    const auto again = rt::ValueJson::parse(stored);
    if (!again || rt::ValueJson::stringify(*again) != stored) std::abort();
    return 0;
}
