// escape and unescape of publisher text, and the UTF-8 / UTF-16 conversions around them.
#include <cstdlib>

#include "runtime/values/Escape.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = rt::toUtf16(fuzz::bytesOf(data, size));
    if (rt::unescape(rt::escape(text)) != text) std::abort();
    rt::toUtf8(rt::unescape(text));
    return 0;
}
