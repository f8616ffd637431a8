#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/display/DisplayObject.h"
#include "runtime/text/TextFormat.h"
#include "runtime/text/TextLineMetrics.h"

typedef struct _PangoLayout PangoLayout;

namespace rt {

// How a field's box follows its text: the named point of the box stays where it is.
enum class TextFieldAutoSize { None, Left, Center, Right };

// A box of laid-out text, shaped with HarfBuzz and set bidirectionally by Pango.
//
// Indices are UTF-16 code units of `text()` (which is UTF-8), as the books count them.
// The text starts 2 px inside the box on every side. With `multiline` "\n", "\r" and "\r\n"
// end paragraphs; without it they show as spaces and the text is one paragraph. A paragraph
// takes its direction from its first strong character unless `rtl` sets every paragraph right
// to left. Setting `text` gives all of it the default format.
class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;

    // --- content and formats
    const std::string& text() const { return text_; }
    // Invalid UTF-8 becomes U+FFFD.
    void setText(std::string_view text);
    int length() const { return static_cast<int>(unitToByte_.size()) - 1; }
    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    // Set members replace those of the default format; text already there keeps its format.
    void setDefaultTextFormat(const TextFormat& format);
    // Formats [begin, end); begin = end = -1: all the text; end = -1: the character at begin.
    // Paragraph members go to every paragraph the range touches. RangeError outside the text.
    void setTextFormat(const TextFormat& format, int begin = -1, int end = -1);
    // The members shared by the whole range (same index rules); the default format when empty.
    TextFormat getTextFormat(int begin = -1, int end = -1) const;
    uint32_t textColor() const { return *defaultFormat_.color; }
    // Colours all the text and the default format.
    void setTextColor(uint32_t rgb);

    // --- layout flags
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize a);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v);
    bool multiline() const { return multiline_; }
    void setMultiline(bool v);
    bool rtl() const { return rtl_; }
    void setRtl(bool v);

    // --- box and decoration
    // The box in the field's own units; unlike other objects the field resizes instead of scaling.
    double boxWidth() const { return boxWidth_; }
    double boxHeight() const { return boxHeight_; }
    void setWidth(double v) override;
    void setHeight(double v) override;
    bool border() const { return border_; }
    void setBorder(bool v);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t rgb);
    bool background() const { return background_; }
    void setBackground(bool v);
    uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(uint32_t rgb);
    // Kept for the input layer, which owns selection and typing; they do not change layout.
    bool selectable() const { return selectable_; }
    void setSelectable(bool v) { selectable_ = v; }
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = n; }

    // --- measurements of the laid-out text
    double textWidth() const;
    double textHeight() const;
    int numLines() const;
    // RangeError for a line that does not exist.
    TextLineMetrics getLineMetrics(int line) const;
    std::string getLineText(int line) const;
    int getLineOffset(int line) const;  // first UTF-16 index of the line
    // The box of the character at a UTF-16 index, in the field's coordinates; none for an index
    // outside the text or a paragraph break.
    std::optional<Rectangle> getCharBoundaries(int index) const;
    // The Pango layout holding a line (one per paragraph), for tests and diagnostics.
    PangoLayout* layoutOfLine(int line) const;

    // --- DisplayObject
    bool isInteractive() const override { return true; }
    Rectangle contentBounds() const override { return {0, 0, boxWidth_, boxHeight_}; }
    bool hitTestContent(const Point& local) const override { return contentBounds().contains(local); }
    void renderContent(cairo_t* cr) const override;

private:
    struct Run {
        int begin;  // UTF-16 index; a run lasts until the next one
        TextFormat format;
    };
    struct Paragraph {
        int begin, end;  // UTF-16 range without its break
    };
    struct Layout;

    std::vector<Paragraph> paragraphs() const;
    const TextFormat& formatAt(int index) const;
    void formatRange(const TextFormat& format, int begin, int end);
    std::pair<int, int> resolveRange(int begin, int end) const;
    const Layout& layout() const;
    void buildLayout() const;
    void placeLines() const;
    // Called after every change to what the field shows; `reshape` when the text must be laid out again.
    void changed(bool reshape);
    void fitBox();

    std::string text_;
    std::vector<int> unitToByte_{0};  // byte offset of each UTF-16 unit, then the text's size
    std::vector<Run> runs_;           // empty for an empty text
    TextFormat defaultFormat_ = TextFormat::defaults();
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::None;
    bool wordWrap_ = false;
    bool multiline_ = false;
    bool rtl_ = false;
    double boxWidth_ = 100, boxHeight_ = 100;
    bool border_ = false, background_ = false, selectable_ = true;
    uint32_t borderColor_ = 0x000000, backgroundColor_ = 0xFFFFFF;
    int maxChars_ = 0;
    mutable std::unique_ptr<Layout> layout_;
};

}  // namespace rt
