/*
 * Keeps text with its format runs, shapes it paragraph by paragraph with Pango, and measures,
 * draws and sizes a box around it. A change to what is shown goes through changed(), which marks
 * the layout stale if the text must be shaped again, refits an auto-sized box and then calls
 * contentChanged(). Measuring and drawing go through layout(), which works on demand in two
 * stages: buildLayout() shapes the lines and stacks them, and placeLines() sets their x for the
 * current box width. unitToByte_ links the UTF-16 indices of the interface to the byte offsets
 * Pango uses.
 */
#include "runtime/text/TextField.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/values/Errors.h"
#include "runtime/text/FontRegistry.h"
#include "runtime/text/Utf16.h"

namespace rt {

namespace {

// TextCaret.cpp has its own copy of this value; the two must agree, or carets drift from the text.
constexpr double kGutter = 2;

struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;

double fromPango(int units) { return static_cast<double>(units) / PANGO_SCALE; }
int toPango(double px) { return static_cast<int>(std::lround(px * PANGO_SCALE)); }

bool isBreak(char c) { return c == '\n' || c == '\r'; }

void setSourceRgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The members read here must be set, so pass a complete format such as one built on the defaults,
// not a partial one. The caller frees the result.
PangoFontDescription* fontDescription(const TextFormat& f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f.font->c_str());
    pango_font_description_set_absolute_size(d, std::max(1.0, *f.size) * PANGO_SCALE);
    pango_font_description_set_weight(d, *f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, *f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// start and end are byte offsets into the layout's own text, that is, counted from the paragraph's
// start.
void addAttributes(PangoAttrList* list, const TextFormat& f, guint start, guint end) {
    PangoFontDescription* d = fontDescription(f);
    uint32_t c = *f.color;
    // Pango's colour channels have 16 bits: 255 * 257 = 65535, so full intensity stays full.
    PangoAttribute* attrs[] = {
        pango_attr_font_desc_new(d),
        pango_attr_foreground_new(((c >> 16) & 0xFF) * 257, ((c >> 8) & 0xFF) * 257, (c & 0xFF) * 257),
        pango_attr_underline_new(*f.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE),
        pango_attr_letter_spacing_new(toPango(*f.letterSpacing)),
    };
    // The font attribute holds its own copy of the description.
    pango_font_description_free(d);
    for (PangoAttribute* a : attrs) {
        a->start_index = start;
        a->end_index = end;
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(list, a);
    }
}

// Where a paragraph's lines line up, as a physical side.
TextFormatAlign physicalAlign(TextFormatAlign a, bool rtl) {
    switch (a) {
    case TextFormatAlign::Start:
    case TextFormatAlign::Justify:  // justified lines fill the width; a paragraph's last line starts at its start
        return rtl ? TextFormatAlign::Right : TextFormatAlign::Left;
    case TextFormatAlign::End:
        return rtl ? TextFormatAlign::Left : TextFormatAlign::Right;
    default:
        return a;
    }
}

}  // namespace

// The cached result of shaping and placing. shaped and generation tell whether the lines still fit
// the text and the fonts; placedWidth is the box width their x values were computed for.
struct TextField::Layout {
    struct Block {
        LayoutPtr layout;
        int byteBegin = 0;  // of the paragraph in text_
        TextFormat format;  // the paragraph's, from its first character
    };
    struct Line {
        PangoLayoutLine* line = nullptr;  // owned by its block's layout
        int block = 0;
        int begin = 0;  // first UTF-16 index
        int byteBegin = 0, byteLength = 0;
        bool rtl = false, first = false;
        // Distances in pixels, measured from the line's origin on the baseline; logicalX is where
        // the logical box starts relative to that origin.
        double logicalX = 0, width = 0, ascent = 0, descent = 0, leading = 0;
        double top = 0;
        double x = 0;  // the line's origin in the field
    };

    ContextPtr context;
    std::vector<Block> blocks;
    std::vector<Line> lines;
    double textWidth = 0, textHeight = 0, contentWidth = 0;
    uint64_t generation = 0;
    bool shaped = false;
    // NaN is unequal to every width, so the lines are placed before their first use.
    double placedWidth = std::numeric_limits<double>::quiet_NaN();
};

// Defined here, where Layout is complete: the header only declares it, and the unique_ptr to it
// needs the full type to delete it.
TextField::TextField() = default;
TextField::~TextField() = default;

// ---------------------------------------------------------------- content and formats

void TextField::setText(std::string_view text) {
    text_ = utf16::validUtf8(text);
    // One entry per UTF-16 unit: "a", U+1F600, "b" gives 0, 1, 1, 5 and the closing 6, so length()
    // is 4. Both halves of a pair map to the same byte.
    unitToByte_.clear();
    for (const char* p = text_.c_str(); *p; p = g_utf8_next_char(p)) {
        int byte = static_cast<int>(p - text_.c_str());
        unitToByte_.push_back(byte);
        if (g_utf8_get_char(p) >= 0x10000) unitToByte_.push_back(byte);  // a surrogate pair
    }
    // The closing entry lets an end index equal to length() be converted like any other.
    unitToByte_.push_back(static_cast<int>(text_.size()));
    runs_.clear();
    // While there is text, the first run begins at 0 and the runs are in order; formatAt() and
    // formatRange() step back from a search result and rely on that.
    if (length() > 0) runs_.push_back({0, defaultFormat_});
    changed(true);
}

void TextField::setDefaultTextFormat(const TextFormat& format) {
    defaultFormat_.apply(format);
    // Existing runs carry their own complete formats, so with text present nothing on show
    // changes.
    if (runs_.empty()) changed(true);  // an empty field's one line takes the default format's height
}

std::pair<int, int> TextField::resolveRange(int begin, int end) const {
    if (begin == -1 && end == -1) return {0, length()};
    // (3, -1) becomes [3, 4). With begin at the text's length this end lies outside, so the check
    // below throws.
    if (end == -1) end = begin + 1;
    if (begin < 0 || begin > end || end > length())
        throw RangeError("text range [" + std::to_string(begin) + ", " + std::to_string(end) +
                         ") is outside the text of length " + std::to_string(length()));
    return {begin, end};
}

void TextField::setTextFormat(const TextFormat& format, int begin, int end) {
    auto [b, e] = resolveRange(begin, end);
    if (b == e) return;
    // Character members go to exactly the range; paragraph members are widened to whole paragraphs
    // below.
    formatRange(format.characterPart(), b, e);
    TextFormat paragraph = format.paragraphPart();
    if (paragraph != TextFormat{}) {
        std::vector<Paragraph> ps = paragraphs();
        for (size_t i = 0; i < ps.size(); ++i) {
            // A paragraph's break belongs to it, so that an empty paragraph has a format too.
            int next = i + 1 < ps.size() ? ps[i + 1].begin : length();
            // In "ab\ncd" the paragraphs begin at 0 and 3. Formatting only the break, [2, 3),
            // reaches the first (0 < 3, 3 > 2) but not the second, as 3 < 3 fails.
            if (ps[i].begin < e && next > b) formatRange(paragraph, ps[i].begin, next);
        }
    }
    changed(true);
}

// Cuts runs at both ends of the range so that whole runs can be changed, then merges equal
// neighbours. One run over 10 units, formatted in [3, 6), becomes runs at 0, 3 and 6.
void TextField::formatRange(const TextFormat& format, int begin, int end) {
    auto split = [this](int at) {
        // No run may begin at the end of the text, where it would cover nothing.
        if (at >= length()) return;
        auto it = std::upper_bound(runs_.begin(), runs_.end(), at, [](int i, const Run& r) { return i < r.begin; });
        const Run& holder = *std::prev(it);
        // The new Run copies the format before insert() moves the elements, which matters because
        // holder refers into runs_.
        if (holder.begin != at) runs_.insert(it, {at, holder.format});
    };
    split(begin);
    split(end);
    for (Run& r : runs_)
        if (r.begin >= begin && r.begin < end) r.format.apply(format);
    // unique() keeps the first of each group of equal runs, whose begin then covers the whole
    // group.
    auto same = std::unique(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.format == b.format; });
    runs_.erase(same, runs_.end());
}

// An index equal to length() gives the last run's format; an empty last paragraph gets its format
// this way.
const TextFormat& TextField::formatAt(int index) const {
    if (runs_.empty()) return defaultFormat_;
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](int i, const Run& r) { return i < r.begin; });
    return std::prev(it)->format;
}

TextFormat TextField::getTextFormat(int begin, int end) const {
    auto [b, e] = resolveRange(begin, end);
    if (b == e) return defaultFormat_;
    TextFormat common = formatAt(b);
    // The run holding b is already in common, so only runs that begin inside the range are added.
    for (const Run& r : runs_)
        if (r.begin > b && r.begin < e) common = common.commonWith(r.format);
    return common;
}

void TextField::setTextColor(uint32_t rgb) {
    TextFormat f;
    f.color = rgb;
    defaultFormat_.apply(f);
    if (length() > 0) formatRange(f, 0, length());
    changed(true);
}

// There is at least one paragraph, even for empty text, and a break at the very end adds an empty
// one. "a\r\nb" gives [0, 1) and [3, 4).
std::vector<TextField::Paragraph> TextField::paragraphs() const {
    std::vector<Paragraph> result;
    int begin = 0;
    for (int i = 0; multiline_ && i < length(); ++i) {
        char c = text_[unitToByte_[i]];
        if (!isBreak(c)) continue;
        result.push_back({begin, i});
        if (c == '\r' && i + 1 < length() && text_[unitToByte_[i + 1]] == '\n') ++i;
        begin = i + 1;
    }
    result.push_back({begin, length()});
    return result;
}

// ---------------------------------------------------------------- flags and box

void TextField::changed(bool reshape) {
    // Only marks the layout; the shaping waits for the next layout() call, which fitBox() makes at
    // once for an auto-sized field.
    if (reshape && layout_) layout_->shaped = false;
    if (autoSize_ != TextFieldAutoSize::None) fitBox();
    contentChanged();
}

// Without wrapping both sides follow the text; with it the width stays as set and only the height
// follows.
void TextField::fitBox() {
    const Layout& l = layout();
    if (!wordWrap_) {
        double w = l.contentWidth + 2 * kGutter;
        double shift = 0;  // how far the box's left edge moves, along the field's own x axis
        // From width 100 to 60, Center moves the left edge by 20 and Right by 40, which keeps the
        // middle or the right edge in place.
        if (autoSize_ == TextFieldAutoSize::Center) shift = (boxWidth_ - w) / 2;
        if (autoSize_ == TextFieldAutoSize::Right) shift = boxWidth_ - w;
        if (shift != 0) {
            // The shift is along the field's own x axis, so the matrix turns it into a move in the
            // parent's coordinates; a rotated field moves in y as well.
            setX(x() + matrix().a * shift);
            setY(y() + matrix().b * shift);
        }
        // The lines were placed for the old width; the next layout() sees the difference and
        // places them again.
        boxWidth_ = w;
    }
    boxHeight_ = l.textHeight + 2 * kGutter;
}

void TextField::setAutoSize(TextFieldAutoSize a) {
    if (a == autoSize_) return;
    autoSize_ = a;
    changed(false);
}

void TextField::setWordWrap(bool v) {
    if (v == wordWrap_) return;
    wordWrap_ = v;
    changed(true);
}

void TextField::setMultiline(bool v) {
    if (v == multiline_) return;
    multiline_ = v;
    changed(true);
}

void TextField::setRtl(bool v) {
    if (v == rtl_) return;
    rtl_ = v;
    changed(true);
}

void TextField::setWidth(double v) {
    if (!std::isfinite(v) || v < 0 || v == boxWidth_) return;
    boxWidth_ = v;
    // Width affects line breaks only when wrapping; otherwise moving the lines is enough. An
    // auto-sized field without wrapping goes straight back to its text's width.
    changed(wordWrap_);
}

void TextField::setHeight(double v) {
    if (!std::isfinite(v) || v < 0 || v == boxHeight_) return;
    // With auto-size on, fitBox() replaces this with the text's height.
    boxHeight_ = v;
    changed(false);
}

void TextField::setBorder(bool v) {
    border_ = v;
    changed(false);
}

void TextField::setBorderColor(uint32_t rgb) {
    borderColor_ = rgb;
    changed(false);
}

void TextField::setBackground(bool v) {
    background_ = v;
    changed(false);
}

void TextField::setBackgroundColor(uint32_t rgb) {
    backgroundColor_ = rgb;
    changed(false);
}

// ---------------------------------------------------------------- layout

const TextField::Layout& TextField::layout() const {
    if (!layout_) layout_ = std::make_unique<Layout>();
    // A new font generation makes the shaped lines stale even when the field itself has not
    // changed.
    if (!layout_->shaped || layout_->generation != FontRegistry::instance().generation()) buildLayout();
    // Must follow the build, which resets placedWidth so that fresh lines are placed too.
    if (layout_->placedWidth != boxWidth_) placeLines();
    return *layout_;
}

void TextField::buildLayout() const {
    Layout& l = *layout_;
    const FontRegistry& fonts = FontRegistry::instance();
    l.lines.clear();
    l.blocks.clear();
    l.context.reset(fonts.createContext());
    pango_context_set_base_dir(l.context.get(), rtl_ ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_context_set_language(l.context.get(), pango_language_from_string(rtl_ ? "ar" : "en"));

    std::string shown = text_;
    // Each break is one byte and becomes one byte, so the offsets in unitToByte_ hold for this
    // copy as well.
    if (!multiline_) std::replace_if(shown.begin(), shown.end(), isBreak, ' ');

    for (const Paragraph& p : paragraphs()) {
        Layout::Block block{LayoutPtr(pango_layout_new(l.context.get())), unitToByte_[p.begin], formatAt(p.begin)};
        PangoLayout* pl = block.layout.get();
        const TextFormat& pf = block.format;
        int byteEnd = unitToByte_[p.end];
        // Automatic direction would let the first strong character override the right-to-left base
        // direction set on the context.
        pango_layout_set_auto_dir(pl, !rtl_);
        // Each layout holds just its paragraph, so Pango's byte indices start at 0 there and need
        // byteBegin added to become offsets in text_.
        pango_layout_set_text(pl, shown.data() + block.byteBegin, byteEnd - block.byteBegin);
        PangoFontDescription* d = fontDescription(pf);
        pango_layout_set_font_description(pl, d);
        pango_font_description_free(d);

        PangoAttrList* attrs = pango_attr_list_new();
        for (size_t i = 0; i < runs_.size(); ++i) {
            int runEnd = i + 1 < runs_.size() ? runs_[i + 1].begin : length();
            // Clips each run to the paragraph: runs at 0 and 4 over a paragraph [3, 6) give [3, 4)
            // and [4, 6).
            int from = std::max(runs_[i].begin, p.begin), to = std::min(runEnd, p.end);
            if (from < to)
                addAttributes(attrs, runs_[i].format, unitToByte_[from] - block.byteBegin,
                              unitToByte_[to] - block.byteBegin);
        }
        pango_layout_set_attributes(pl, attrs);
        pango_attr_list_unref(attrs);

        if (wordWrap_) {
            // A hanging (negative) indent widens the first line; Pango narrows the others instead.
            double available = boxWidth_ - 2 * kGutter - *pf.leftMargin - *pf.rightMargin;
            // In a box of 200 without margins, 196 is available. An indent of -20 asks for 216,
            // and Pango takes 20 off the lines after the first, back to 196. The minimum of 1
            // keeps a narrow box from giving a negative width, which means no wrapping.
            pango_layout_set_width(pl, std::max(1, toPango(available + std::max(0.0, -*pf.indent))));
            pango_layout_set_indent(pl, toPango(*pf.indent));
            pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_justify(pl, *pf.align == TextFormatAlign::Justify);
        }

        int blockIndex = static_cast<int>(l.blocks.size());
        for (GSList* it = pango_layout_get_lines_readonly(pl); it; it = it->next) {
            auto* line = static_cast<PangoLayoutLine*>(it->data);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            Layout::Line ln;
            ln.line = line;
            ln.block = blockIndex;
            ln.byteBegin = block.byteBegin + line->start_index;
            ln.byteLength = line->length;
            // lower_bound() finds the first unit at that byte, so a line starting with a surrogate
            // pair begins at the pair's first half.
            ln.begin = static_cast<int>(std::lower_bound(unitToByte_.begin(), unitToByte_.end(), ln.byteBegin) -
                                        unitToByte_.begin());
            ln.rtl = line->resolved_dir == PANGO_DIRECTION_RTL;
            ln.first = line->is_paragraph_start;
            ln.logicalX = fromPango(logical.x);
            ln.width = fromPango(logical.width);
            // Pango's y is negative above the baseline: y = -12 with height 15 gives ascent 12 and
            // descent 3.
            ln.ascent = fromPango(-logical.y);
            ln.descent = fromPango(logical.height + logical.y);
            ln.leading = *pf.leading;
            l.lines.push_back(ln);
        }
        // Moving the block moves only the pointer to its layout, so the line pointers stored above
        // stay valid. pf refers into block and must not be used after this.
        l.blocks.push_back(std::move(block));
    }

    double y = kGutter;
    l.textWidth = l.contentWidth = 0;
    for (Layout::Line& ln : l.lines) {
        const TextFormat& pf = l.blocks[ln.block].format;
        ln.top = y;
        y += ln.ascent + ln.descent + ln.leading;
        l.textWidth = std::max(l.textWidth, ln.width);
        double indent = ln.first ? *pf.indent : 0;
        // Margins and the first line's indent count here but the gutters do not; fitBox() adds
        // those.
        l.contentWidth = std::max(l.contentWidth, *pf.leftMargin + indent + ln.width + *pf.rightMargin);
    }
    // The last line's leading is left out: two lines of 12 + 3 with leading 2 end at y = 36,
    // giving 36 - 2 - 2 = 32. Empty text has height 0 although it still has one line.
    l.textHeight = text_.empty() ? 0 : y - kGutter - l.lines.back().leading;
    l.generation = fonts.generation();
    l.shaped = true;
    l.placedWidth = std::numeric_limits<double>::quiet_NaN();
}

// Needs only the box width and the measured lines, so a resize without wrapping avoids shaping
// again.
void TextField::placeLines() const {
    Layout& l = *layout_;
    for (Layout::Line& ln : l.lines) {
        const TextFormat& pf = l.blocks[ln.block].format;
        double left = kGutter + *pf.leftMargin, right = boxWidth_ - kGutter - *pf.rightMargin;
        double indent = ln.first ? *pf.indent : 0;
        // The indent belongs to the side where the line starts, which is the right for
        // right-to-left text.
        if (ln.rtl)
            right -= indent;
        else
            left += indent;
        double edge = left;
        switch (physicalAlign(*pf.align, ln.rtl)) {
        case TextFormatAlign::Right: edge = right - ln.width; break;
        // With left 2, right 98 and a width of 40 the edge is at 30.
        case TextFormatAlign::Center: edge = (left + right - ln.width) / 2; break;
        default: break;
        }
        // edge is where the logical box should start, while drawing and Pango's positions start
        // from the origin.
        ln.x = edge - ln.logicalX;
    }
    l.placedWidth = boxWidth_;
}

// ---------------------------------------------------------------- measurements

double TextField::textWidth() const { return layout().textWidth; }
double TextField::textHeight() const { return layout().textHeight; }
int TextField::numLines() const { return static_cast<int>(layout().lines.size()); }

namespace {

// A template, so that this free function need not name the private Layout type. The reference
// points into the cached layout and lasts only until the next build.
template <class Lines>
const auto& lineAt(const Lines& lines, int i) {
    if (i < 0 || i >= static_cast<int>(lines.size()))
        throw RangeError("line " + std::to_string(i) + " is outside the " + std::to_string(lines.size()) + " lines");
    return lines[static_cast<size_t>(i)];
}

}  // namespace

TextLineMetrics TextField::getLineMetrics(int line) const {
    const auto& ln = lineAt(layout().lines, line);
    // x is the logical box's left edge, not the origin, and the height includes the leading.
    return {ln.x + ln.logicalX, ln.width, ln.ascent + ln.descent + ln.leading, ln.ascent, ln.descent, ln.leading};
}

std::string TextField::getLineText(int line) const {
    const auto& ln = lineAt(layout().lines, line);
    // Cut from text_ rather than the shown copy, so a field without multiline still returns its
    // break characters here.
    return text_.substr(static_cast<size_t>(ln.byteBegin), static_cast<size_t>(ln.byteLength));
}

int TextField::getLineOffset(int line) const { return lineAt(layout().lines, line).begin; }

// Lines of one paragraph return the same pointer, which TextCaret uses to find the paragraph's
// first line. The field keeps ownership, and the next build releases the layout.
PangoLayout* TextField::layoutOfLine(int line) const {
    const Layout& l = layout();
    return l.blocks[static_cast<size_t>(lineAt(l.lines, line).block)].layout.get();
}

std::optional<Rectangle> TextField::getCharBoundaries(int index) const {
    if (index < 0 || index >= length()) return std::nullopt;
    const Layout& l = layout();
    int byte = unitToByte_[index];
    for (const Layout::Line& ln : l.lines) {
        // A paragraph's break lies in no line's byte range, so it falls through to nullopt.
        if (byte < ln.byteBegin || byte >= ln.byteBegin + ln.byteLength) continue;
        int local = byte - l.blocks[static_cast<size_t>(ln.block)].byteBegin;
        int leading = 0, trailing = 0;
        pango_layout_line_index_to_x(ln.line, local, FALSE, &leading);
        pango_layout_line_index_to_x(ln.line, local, TRUE, &trailing);
        // In right-to-left text the leading edge is the right one, hence the minimum and the
        // absolute difference.
        return Rectangle(ln.x + fromPango(std::min(leading, trailing)), ln.top,
                         fromPango(std::abs(trailing - leading)), ln.ascent + ln.descent);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- drawing

void TextField::renderContent(cairo_t* cr) const {
    const Layout& l = layout();
    cairo_save(cr);
    if (background_) {
        setSourceRgb(cr, backgroundColor_);
        cairo_rectangle(cr, 0, 0, boxWidth_, boxHeight_);
        cairo_fill(cr);
    }
    // A nested save, so that the clip covers the text alone and ends before the border is drawn.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, boxWidth_, boxHeight_);
    cairo_clip(cr);
    for (const Layout::Line& ln : l.lines) {
        // Pango draws a line from its origin on the baseline, so the ascent is added to the top.
        cairo_move_to(cr, ln.x, ln.top + ln.ascent);
        pango_cairo_show_layout_line(cr, ln.line);
    }
    cairo_restore(cr);
    // A 1 px stroke centred half a pixel inside covers exactly the box's outermost pixels; a box
    // smaller than 1 would give the rectangle a negative size.
    if (border_ && boxWidth_ >= 1 && boxHeight_ >= 1) {
        setSourceRgb(cr, borderColor_);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, boxWidth_ - 1, boxHeight_ - 1);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace rt
