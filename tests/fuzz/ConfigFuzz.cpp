// A book's config as it arrives: plain XML, or the stored (scrambled) form decoded and parsed.
#include <stdexcept>

#include "engine/Manager.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Text that is not XML is refused with std::runtime_error; anything else escaping is a fault.
template <class Parse>
void parse(Parse&& parse) {
    try {
        parse();
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    parse([&] { engine::Manager::parseXML(input); });
    parse([&] { engine::Manager::decode(input); });
    return 0;
}
