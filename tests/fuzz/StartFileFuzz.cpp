// A start-up file's text (layout, styles, table of contents) as the start-up chain parses it.
#include <cstdlib>
#include <string>

#include "shell/Manager.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    const auto doc = shell::Manager::parseStartText(fuzz::bytesOf(data, size), problem);
    // A document always has its root; a refusal is one line that says why.
    if (doc ? !doc->document_element() : problem.empty() || problem.find('\n') != std::string::npos) std::abort();
    return 0;
}
