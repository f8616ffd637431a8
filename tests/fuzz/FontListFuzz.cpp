// The book's font list (data/fonts/fonts.xml) as the text factory reads it into the modules to load.
#include <cstdlib>
#include <string>

#include "shell/utils/TextManager.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool lineBroken = false;
    const auto files = shell::TextManager::fontFiles(
        fuzz::bytesOf(data, size), {"Arial", "Traditional Arabic"}, "fonts.xml",
        [&lineBroken](const std::string& line) { lineBroken |= line.find('\n') != std::string::npos; });
    if (lineBroken || files.size() > shell::TextManager::kMaxFontModules) std::abort();
    for (const std::string& file : files)
        if (file.empty()) std::abort();
    return 0;
}
