// A book's settings document as the start-up chain parses it and the shell reads it.
#include <cstdlib>
#include <string>

#include "shell/Manager.h"
#include "shell/Params.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Every element the shell reads from the settings.
constexpr const char* kPaths[] = {
    "language", "rtl", "bookName", "id", "pages", "fullscreenByDefault", "audio", "brand/name", "brand/link",
    "brand/logo", "brand/icon", "v2/thumbnails", "v2/bookmarks", "v2/notes", "v2/highlights", "v2/panel3D",
    "v2/search", "v2/instructionsAtStart", "v2/instructions", "v2/extra", "v2/flicker", "v2/vibrate",
    "v2/bookmarkAuto", "v2/downloadFromServer"};

// Aborts rather than asserts, because an assert disappears in builds with NDEBUG and the fuzzer
// would then see no failure.
void must(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    auto doc = shell::Manager::parseStartText(fuzz::bytesOf(data, size), problem);
    if (!doc) return 0;
    shell::Manager& mg = shell::Manager::getInstance();
    mg.parameters().settingsXML = doc;
    // A flag counts as set only for the exact text "true", so both readers must agree on every
    // path.
    for (const char* path : kPaths) must(mg.settingFlag(path) == (mg.setting(path) == "true"));
    const int pages = mg.pageCount();
    must(pages >= 1 && pages <= shell::Manager::kMaxPages);
    must(shell::Manager::storeName(mg.setting("bookName"), mg.setting("id")).find(' ') == std::string::npos);
    mg.brandSupported();
    must(!mg.langText("ok").empty());
    // The manager outlives one call, so it is dropped here and the next input cannot read this
    // one's settings. A refused document returns before getInstance is called.
    shell::Manager::resetInstance();
    return 0;
}
