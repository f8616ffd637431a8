/*
 * Holds editable text with an anchor and an active end, and applies typing and deletion to them.
 * Indices from outside pass through snap(), so both ends stay within the text and on code point
 * boundaries; insert() and erase() then hand begin() and end() to replace() and set the caret
 * themselves.
 */
#include "runtime/text/TextEditModel.h"

#include <glib.h>

#include <algorithm>

#include "runtime/text/Utf16.h"

namespace rt {

void TextEditModel::setText(std::string_view utf8) {
    text_ = utf16::validUtf8(utf8);
    length_ = utf16::length(text_);
    anchor_ = active_ = length_;
}

int TextEditModel::snap(int index) const {
    index = std::clamp(index, 0, length_);
    return utf16::indexAt(text_, utf16::byteOffset(text_, index));
}

void TextEditModel::select(int anchor, int active) {
    anchor_ = snap(anchor);
    active_ = snap(active);
}

void TextEditModel::moveTo(int index, bool extend) {
    active_ = snap(index);
    if (!extend) anchor_ = active_;
}

int TextEditModel::step(int index, int direction) const {
    index = snap(index);
    // Inside a surrogate pair, index - 1 is snapped to the pair's start, so one step crosses the
    // whole pair.
    if (direction < 0) return index == 0 ? 0 : snap(index - 1);
    size_t byte = utf16::byteOffset(text_, index);
    if (byte >= text_.size()) return length_;
    return utf16::indexAt(text_, static_cast<size_t>(g_utf8_next_char(text_.data() + byte) - text_.data()));
}

bool TextEditModel::insert(std::string_view utf8, int maxChars) {
    std::string piece = utf16::validUtf8(utf8);
    if (maxChars > 0) {
        // The selection's units are freed first: a limit of 10 with 8 units, 3 of them selected,
        // leaves room for 5.
        int room = std::max(0, maxChars - (length_ - (end() - begin())));
        piece.resize(utf16::byteOffset(piece, room));
    }
    if (piece.empty()) return false;  // nothing fits: the selection stays as it is
    int at = begin();
    replace(begin(), end(), piece);
    anchor_ = active_ = at + utf16::length(piece);
    return true;
}

bool TextEditModel::erase(int direction) {
    if (hasSelection()) {
        int at = begin();
        replace(begin(), end(), "");
        anchor_ = active_ = at;
        return true;
    }
    // At either end of the text step() returns the same index, and nothing is deleted.
    int other = step(active_, direction);
    if (other == active_) return false;
    int at = std::min(other, active_);
    replace(at, std::max(other, active_), "");
    anchor_ = active_ = at;
    return true;
}

// Leaves anchor_ and active_ stale; the caller must set them afterwards.
void TextEditModel::replace(int begin, int end, std::string_view utf8) {
    size_t from = utf16::byteOffset(text_, begin), to = utf16::byteOffset(text_, end);
    text_.replace(from, to - from, utf8);
    length_ = utf16::length(text_);
}

}  // namespace rt
