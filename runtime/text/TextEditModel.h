#pragma once

#include <string>
#include <string_view>

namespace rt {

// The text of an input field with its selection, and the edits that typing makes. Indices are UTF-16
// code units (as TextField counts them); the anchor is the fixed end of the selection and the active
// end is where the caret is. Edits never split a code point.
class TextEditModel {
public:
    const std::string& text() const { return text_; }
    int length() const { return length_; }
    // Invalid UTF-8 becomes U+FFFD; the caret goes to the end.
    void setText(std::string_view utf8);

    int anchor() const { return anchor_; }
    int active() const { return active_; }
    int begin() const { return anchor_ < active_ ? anchor_ : active_; }
    int end() const { return anchor_ < active_ ? active_ : anchor_; }
    bool hasSelection() const { return anchor_ != active_; }
    // Both ends are clamped to the text and moved off the middle of a surrogate pair.
    void select(int anchor, int active);
    // Moves the active end there, and the anchor with it unless `extend`.
    void moveTo(int index, bool extend);
    // The index one code point before (direction < 0) or after `index`, within the text.
    int step(int index, int direction) const;

    // Replaces the selection with as much of `utf8` as `maxChars` (0: no limit) leaves room for, in
    // whole code points; the caret follows the insertion. When nothing fits, nothing changes (the
    // selection stays). True when the text changed.
    bool insert(std::string_view utf8, int maxChars = 0);
    // Deletes the selection, else the code point before (backward) or after the caret.
    bool erase(int direction);

private:
    int snap(int index) const;
    void replace(int begin, int end, std::string_view utf8);

    std::string text_;
    int length_ = 0;
    int anchor_ = 0, active_ = 0;
};

}  // namespace rt
