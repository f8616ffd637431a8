// A row of the book's layout file as the screen docks it: its position and padding texts.
#include <cmath>
#include <cstdlib>
#include <string>

#include "shell/layout/v2mobile/RowLayout.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

void mustBeFinite(double v) {
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

// First line: the row's position ("top", "left" ...); the rest: its padding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytesOf(data, size);
    shell::RowLayout::Placement placement;
    placement.pos = std::string(fuzz::nextLine(input));
    placement.visible = true;
    placement.padding = std::string(input);
    shell::RowLayout::Area area{0, 768, 0, 1024};
    const auto at = shell::RowLayout::dock(placement, 300, 60, area, 1024, 768);
    mustBeFinite(at.x);
    mustBeFinite(at.y);
    for (double v : {area.top, area.bottom, area.left, area.right}) mustBeFinite(v);
    const auto book = shell::RowLayout::book(area);
    for (double v : {book.x, book.y, book.width, book.height}) mustBeFinite(v);
    return 0;
}
