/*
 * Turns caret indices into boxes and points back into indices by asking Pango about the field's
 * laid-out lines. Both directions find the line first, then build a PlacedLine, which ties Pango's
 * line, measured from its own origin and its paragraph's first byte, to the field's coordinates
 * and text. Nothing is kept between calls: the Pango pointers belong to the field's layout, so a
 * PlacedLine must not outlive a change to the field.
 */
#include "runtime/text/TextCaret.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>

#include "runtime/text/TextField.h"
#include "runtime/text/Utf16.h"

namespace rt {

namespace {

constexpr double kGutter = 2;  // TextField's inset of the text

double fromPango(int units) { return static_cast<double>(units) / PANGO_SCALE; }

// One line of the field as Pango holds it, placed in the field.
struct PlacedLine {
    PangoLayout* layout = nullptr;
    PangoLayoutLine* line = nullptr;
    size_t blockByte = 0;  // where the line's paragraph starts in the field's text
    double originX = 0;    // the line's origin in the field
    double top = 0, height = 0;
};

PlacedLine placed(const TextField& field, int line) {
    PlacedLine p;
    p.layout = field.layoutOfLine(line);
    // Lines of one paragraph share a layout, so the first line with the same layout gives both the
    // index within it and the paragraph's start.
    int first = line;
    while (first > 0 && field.layoutOfLine(first - 1) == p.layout) --first;
    p.line = pango_layout_get_line_readonly(p.layout, line - first);
    p.blockByte = utf16::byteOffset(field.text(), field.getLineOffset(first));
    PangoRectangle logical;
    pango_layout_line_get_extents(p.line, nullptr, &logical);
    const TextLineMetrics m = field.getLineMetrics(line);
    // m.x is the left edge of the logical box; Pango's x positions count from the origin instead.
    p.originX = m.x - fromPango(logical.x);
    p.top = kGutter;
    for (int k = 0; k < line; ++k) p.top += field.getLineMetrics(k).height;
    p.height = m.ascent + m.descent;
    return p;
}

double edgeX(const PlacedLine& p, size_t byte, bool trailing) {
    int x = 0;
    pango_layout_line_index_to_x(p.line, static_cast<int>(byte - p.blockByte), trailing, &x);
    return p.originX + fromPango(x);
}

}  // namespace

int TextCaret::lineOf(const TextField& field, int index) {
    int line = 0;
    while (line + 1 < field.numLines() && field.getLineOffset(line + 1) <= index) ++line;
    return line;
}

int TextCaret::lineStart(const TextField& field, int line) { return field.getLineOffset(line); }

int TextCaret::lineEnd(const TextField& field, int line) {
    int end = field.getLineOffset(line) + utf16::length(field.getLineText(line));
    // On a wrap the next line starts where this one ends: "abc " at 0 with the next line at 4
    // gives 3. A break leaves a gap between the two, so the end stays.
    bool wraps = line + 1 < field.numLines() && field.getLineOffset(line + 1) == end;
    return wraps && end > field.getLineOffset(line) ? end - 1 : end;
}

bool TextCaret::rightToLeft(const TextField& field, int line) {
    return placed(field, line).line->resolved_dir == PANGO_DIRECTION_RTL;
}

Rectangle TextCaret::at(const TextField& field, int index) {
    const int line = lineOf(field, index);
    const PlacedLine p = placed(field, line);
    const std::string& text = field.text();
    const int start = lineStart(field, line);
    const int end = start + utf16::length(field.getLineText(line));
    // An empty line has index == start and so takes the leading edge.
    const bool afterLast = index > start && index >= end;
    const double x = afterLast ? edgeX(p, utf16::byteOffset(text, index - 1), true)
                               : edgeX(p, utf16::byteOffset(text, index), false);
    return {x, p.top, 0, p.height};
}

int TextCaret::indexAt(const TextField& field, const Point& pt) {
    int line = 0;
    double top = kGutter;
    for (; line + 1 < field.numLines(); ++line) {
        top += field.getLineMetrics(line).height;
        if (pt.y < top) break;
    }
    const PlacedLine p = placed(field, line);
    int byte = 0, trailing = 0;
    pango_layout_line_x_to_index(p.line, static_cast<int>(std::lround((pt.x - p.originX) * PANGO_SCALE)), &byte,
                                 &trailing);
    const char* layoutText = pango_layout_get_text(p.layout);
    // trailing counts characters, not bytes, so it is walked through the UTF-8 text.
    byte = static_cast<int>(g_utf8_offset_to_pointer(layoutText + byte, trailing) - layoutText);
    int index = utf16::indexAt(field.text(), p.blockByte + static_cast<size_t>(byte));
    // Past the last character of a wrapped line the index is the next line's start, which would
    // move the caret down.
    return std::clamp(index, lineStart(field, line), lineEnd(field, line));
}

}  // namespace rt
