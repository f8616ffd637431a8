#pragma once

#include "runtime/geometry/Point.h"
#include "runtime/geometry/Rectangle.h"

namespace rt {

class TextField;

// Caret geometry of a laid-out TextField, in the field's coordinates, for the input layer. Indices
// are UTF-16 code units of the field's text.
class TextCaret {
public:
    // The line that shows the caret at `index` (the later line where a wrapped line ends).
    static int lineOf(const TextField& field, int index);
    // The first index of a line and the index after its last character (its break left out; on a line
    // that wraps, before the character it wraps after, so that the caret stays on that line).
    static int lineStart(const TextField& field, int line);
    static int lineEnd(const TextField& field, int line);
    // Whether a line runs right to left.
    static bool rightToLeft(const TextField& field, int line);
    // A zero-width box, as high as the line, where text typed at `index` goes: the leading edge of the
    // character there, or the trailing edge of the one before at the end of a line.
    static Rectangle at(const TextField& field, int index);
    // The caret index nearest to a point (above the first line: on it; below the last: on that).
    static int indexAt(const TextField& field, const Point& p);
};

}  // namespace rt
