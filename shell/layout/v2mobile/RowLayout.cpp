/*
 * Computes positions and sizes from plain numbers and touches no display object. Each dock() call
 * works on the area the previous calls left and may shrink it, so the order of the rows decides
 * who sits nearest the edge. book() is meant for the remainder, after the last row has docked.
 */
#include "shell/layout/v2mobile/RowLayout.h"

#include <cmath>
#include <vector>

#include "runtime/values/Value.h"

namespace shell {

namespace {

constexpr double kBookMargin = 10;

}  // namespace

// An area of 800 x 600 at the origin gives a corner at 10, 10 and a size of 780 x 580.
RowLayout::Rect RowLayout::book(const Area& area) {
    return {rt::roundHalfUp(area.left + kBookMargin), rt::roundHalfUp(area.top + kBookMargin),
            area.right - area.left - 2 * kBookMargin, area.bottom - area.top - 2 * kBookMargin};
}

RowLayout::Padding RowLayout::parsePadding(const std::string& text) {
    // Five parts already give 0 all round, so no more are read.
    std::vector<double> n;
    size_t begin = 0;
    while (n.size() < 5) {
        const size_t end = text.find(' ', begin);
        const double v = rt::Value::stringToNumber(text.substr(begin, end == std::string::npos ? end : end - begin));
        n.push_back(std::isfinite(v) ? v : 0);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    // "5 10" gives 5 at top and bottom and 10 at right and left.
    switch (n.size()) {
        case 1:
            return {n[0], n[0], n[0], n[0]};
        case 2:
            return {n[0], n[1], n[0], n[1]};
        case 3:
            return {n[0], n[1], n[2], n[1]};
        case 4:
            return {n[0], n[1], n[2], n[3]};
        default:
            return {};
    }
}

RowLayout::Docked RowLayout::dock(const Placement& placement, double frameWidth, double frameHeight, Area& area,
                                  double stageWidth, double stageHeight) {
    // The position is worked out before the area shrinks. With a frame 40 high, padding 5 and an
    // area from 0 to 600, a top row lands at y 5 and moves area.top to 50; a bottom row lands at
    // 555 and moves area.bottom to 550.
    const Padding p = parsePadding(placement.padding);
    const bool takesSpace = !placement.floating;
    Docked at;
    if (placement.pos == "top") {
        at = {rt::roundHalfUp(area.left + p.left), rt::roundHalfUp(area.top + p.top), area.right - area.left - p.left - p.right, {}};
        if (takesSpace) area.top += frameHeight + p.top + p.bottom;
    } else if (placement.pos == "left") {
        at = {rt::roundHalfUp(area.left + p.left), rt::roundHalfUp(area.top + p.top), {}, area.bottom - area.top - p.top - p.bottom};
        if (takesSpace) area.left += frameWidth + p.left + p.right;
    } else if (placement.pos == "bottom") {
        at = {rt::roundHalfUp(area.left + p.left), rt::roundHalfUp(area.bottom - frameHeight - p.bottom),
              area.right - area.left - p.left - p.right, {}};
        if (takesSpace) area.bottom -= frameHeight + p.top + p.bottom;
    } else if (placement.pos == "right") {
        at = {rt::roundHalfUp(area.right - frameWidth - p.right), rt::roundHalfUp(area.top + p.top), {},
              area.bottom - area.top - p.top - p.bottom};
        if (takesSpace) area.right -= frameWidth + p.left + p.right;
    } else if (placement.pos == "full") {
        // Ignores padding and the remaining area and takes no strip. An unknown pos matches no
        // branch and yields 0, 0 without a frame size.
        at = {0, 0, stageWidth, stageHeight};
    }
    return at;
}

}  // namespace shell
