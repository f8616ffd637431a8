#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/display/Sprite.h"
#include "runtime/text/StageText.h"
#include "runtime/text/TextLineMetrics.h"

namespace rt {
class Bitmap;
}

namespace zentrik {

// One native text input (`st`) wrapped in a sprite, so that it can be placed, sized, styled and listened
// to like a display object. Its height follows from the font and the line count; the native viewport
// follows the wrapper's position and width, and a rounded border can be drawn round it. The wrapper is
// for one appearance: the native input is attached when the wrapper comes onto the stage and disposed
// when it leaves it.
//
// x and y are stage coordinates whatever the parent: the viewport starts at (x + b, y + b) for border
// thickness b, and the border and a frozen picture are drawn where that puts them on the stage.
// Viewport: round(width - 2.5 b) wide, round((2 F - font size) x lines) high for font height F.
// Layout happens only while the wrapper is on the stage; it follows every change of position, width,
// font size and border.
class NativeText : public rt::Sprite {
public:
    explicit NativeText(unsigned numberOfLines = 1);

    std::shared_ptr<rt::StageText> st;

    // --- listeners: the native input's own events go to `st`, every other type to the sprite (also
    // through on<E>() and through a reference to a base class)
    static bool isNativeEventType(std::string_view type);
    rt::ListenerId addEventListener(std::string type, Listener listener, bool useCapture = false,
                                    int priority = 0) override;
    bool removeEventListener(rt::ListenerId id) override;

    // --- border, drawn round the field (width - thickness by the computed height)
    unsigned borderThickness() const { return borderThickness_; }
    void setBorderThickness(unsigned v);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t rgb);
    unsigned borderCornerSize() const { return borderCornerSize_; }
    void setBorderCornerSize(unsigned v);

    // --- passed straight to `st`
    void setAutoCapitalize(rt::AutoCapitalize v) { st->setAutoCapitalize(v); }
    void setAutoCorrect(bool v) { st->setAutoCorrect(v); }
    void setColor(uint32_t rgb) { st->setColor(rgb); }
    void setDisplayAsPassword(bool v) { st->setDisplayAsPassword(v); }
    void setEditable(bool v) { st->setEditable(v); }
    void setLocale(std::string v) { st->setLocale(std::move(v)); }
    void setMaxChars(int v) { st->setMaxChars(v); }
    void setRestrict(std::optional<std::string> v) { st->setRestrict(std::move(v)); }
    void setReturnKeyLabel(rt::ReturnKeyLabel v) { st->setReturnKeyLabel(v); }
    void setSoftKeyboardType(rt::SoftKeyboardType v) { st->setSoftKeyboardType(v); }
    void setTextAlign(rt::TextFormatAlign v) { st->setTextAlign(v); }
    // The font setters also drop the measured font height; the size lays the field out again.
    void setFontFamily(std::string family);
    void setFontPosture(rt::FontPosture v);
    void setFontWeight(rt::FontWeight v);
    void setFontSize(double px);

    // --- read from `st`
    int selectionActiveIndex() const { return st->selectionActiveIndex(); }
    int selectionAnchorIndex() const { return st->selectionAnchorIndex(); }
    bool multiline() const { return st->multiline(); }
    const std::string& text() const { return st->text(); }
    void setText(std::string_view utf8) { st->setText(utf8); }

    unsigned numberOfLines() const { return numberOfLines_; }
    // The sprite's and the field's.
    void setVisible(bool v) override;
    // The width asked for, without its fraction (negative: 0).
    double width() const override { return width_; }
    void setWidth(double v) override;
    // Font height x lines + 2 x border thickness + 4, without its fraction. Setting it does nothing.
    double height() const override;
    void setHeight(double) override {}
    void setX(double v) override;
    void setY(double v) override;
    // The ascent plus descent of "QQQ" in the field's font; measured once per font and layout.
    double fontHeight() const;

    void assignFocus() { st->assignFocus(); }
    // From an anchor to an active index (0, 9999 selects everything).
    void selectRange(int anchorIndex, int activeIndex) { st->selectRange(anchorIndex, activeIndex); }

    // Shows a still picture of the field (and its border) in its place and hides the field; nothing
    // while already frozen, off the stage or with an empty viewport.
    void freeze();
    // Back to the live field; nothing unless frozen.
    void unfreeze();
    bool frozen() const { return snapshot_ != nullptr; }

private:
    void fontChanged();
    void render();
    rt::Rectangle viewPortRect() const;
    void drawBorder(rt::Graphics& g, const rt::Point& origin) const;

    unsigned numberOfLines_;
    unsigned width_ = 0;
    mutable unsigned height_ = 0;
    std::shared_ptr<rt::Bitmap> snapshot_;
    unsigned borderThickness_ = 0;
    uint32_t borderColor_ = 0;
    unsigned borderCornerSize_ = 0;
    mutable std::optional<rt::TextLineMetrics> lineMetric_;
};

}  // namespace zentrik
