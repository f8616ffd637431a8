/*
 * Merges, compares and splits text formats whose members may each be unset. apply, commonWith and
 * characterPart go through eachMember, which hands a lambda the same member of two formats, so a
 * member not listed there would be skipped by all three. paragraphPart names its members itself.
 */
#include "runtime/text/TextFormat.h"

namespace rt {

namespace {

// Calls f(a.member, b.member) for every member, so that every member-wise operation lists them once.
template <class A, class B, class F>
void eachMember(A& a, B& b, F f) {
    f(a.font, b.font);
    f(a.size, b.size);
    f(a.color, b.color);
    f(a.bold, b.bold);
    f(a.italic, b.italic);
    f(a.underline, b.underline);
    f(a.letterSpacing, b.letterSpacing);
    f(a.align, b.align);
    f(a.leading, b.leading);
    f(a.leftMargin, b.leftMargin);
    f(a.rightMargin, b.rightMargin);
    f(a.indent, b.indent);
}

}  // namespace

TextFormat TextFormat::defaults() {
    TextFormat f;
    f.font = "Times New Roman";
    f.size = 12;
    f.color = 0;
    f.bold = f.italic = f.underline = false;
    f.letterSpacing = 0;
    f.align = TextFormatAlign::Left;
    f.leading = f.leftMargin = f.rightMargin = f.indent = 0;
    return f;
}

void TextFormat::apply(const TextFormat& over) {
    // The test is whether `theirs` is set, not its value, so a bold of false or a size of 0 still
    // overwrites.
    eachMember(*this, over, [](auto& mine, const auto& theirs) {
        if (theirs) mine = theirs;
    });
}

TextFormat TextFormat::commonWith(const TextFormat& other) const {
    TextFormat common = *this;
    // Set and unset also differ: size 12 against an unset size gives unset, so a mixed member
    // stays mixed as more formats are folded in.
    eachMember(common, other, [](auto& mine, const auto& theirs) {
        if (mine != theirs) mine.reset();
    });
    return common;
}

TextFormat TextFormat::paragraphPart() const {
    TextFormat p;
    p.align = align;
    p.leading = leading;
    p.leftMargin = leftMargin;
    p.rightMargin = rightMargin;
    p.indent = indent;
    return p;
}

TextFormat TextFormat::characterPart() const {
    TextFormat c = *this;
    const TextFormat paragraphs = paragraphPart();
    // A member unset in `paragraphs` is either a character member or already unset in `c`, so no
    // paragraph member survives.
    eachMember(c, paragraphs, [](auto& mine, const auto& paragraph) {
        if (paragraph) mine.reset();
    });
    return c;
}

}  // namespace rt
