// A page's file name from the config's fields: one line each for the pattern, the extension, the
// remote folder, the exception's file name and the data path; the first byte picks the page number
// and zero fill (the config reader bounds both before they get here).
#include "engine/page/PageFileName.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytesOf(data, size);
    engine::PageProperties page;
    if (!input.empty()) {
        const auto first = static_cast<unsigned char>(input.front());
        page.page = first >> 2;
        page.zeroPad = first & 0x0F;
        input.remove_prefix(1);
    }
    page.pattern = fuzz::nextLine(input);
    page.ext = fuzz::nextLine(input);
    page.remoteFolder = fuzz::nextLine(input);
    const std::string exception(fuzz::nextLine(input));
    const std::string dataPath(fuzz::nextLine(input));
    std::string refused;
    for (const char* kind : {"N", "L", "V"}) engine::PageFileName::path(page, exception, dataPath, kind, &refused);
    engine::PageFileName::staysInside(input);
    return 0;
}
