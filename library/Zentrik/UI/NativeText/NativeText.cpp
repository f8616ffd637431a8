/*
 * Puts an rt::StageText inside the display list: the sprite holds place, width and border, while
 * st holds the text and its font. Setters store their value and most then call render(), which
 * does nothing off the stage; being added to the stage renders whatever was set before. render()
 * measures the font, gives st its viewport in stage coordinates and draws the border around it in
 * the sprite's own. freeze() swaps the live text for a picture of it, and unfreeze() swaps it
 * back.
 */
#include "library/Zentrik/UI/NativeText/NativeText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/events/Event.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"
#include "runtime/text/SoftKeyboardEvent.h"
#include "runtime/text/TextField.h"

namespace zentrik {

namespace {

// Listeners for these types are put on st, the rest on the sprite. A type added here moves its
// listeners to st as well.
constexpr std::array<std::string_view, 8> kNativeEventTypes = {
    rt::Event::CHANGE,
    rt::Event::FOCUS_IN,
    rt::Event::FOCUS_OUT,
    rt::KeyboardEvent::KEY_DOWN,
    rt::KeyboardEvent::KEY_UP,
    rt::SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE,
    rt::SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING,
    rt::SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE,
};

// Halves round upwards, as the layout rules count.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

// A whole, non-negative number of pixels: the fraction is cut off.
unsigned wholePixels(double v) { return std::isfinite(v) && v > 0 ? static_cast<unsigned>(v) : 0; }

}  // namespace

NativeText::NativeText(unsigned numberOfLines)
    : st(std::make_shared<rt::StageText>(numberOfLines > 1)), numberOfLines_(numberOfLines) {
    rt::Sprite::addEventListener(rt::Event::ADDED_TO_STAGE, [this](rt::Event&) {
        st->setStage(stage());
        render();
    });
    rt::Sprite::addEventListener(rt::Event::REMOVED_FROM_STAGE, [this](rt::Event&) { st->dispose(); });
}

// ---------------------------------------------------------------- listeners

bool NativeText::isNativeEventType(std::string_view type) {
    return std::find(kNativeEventTypes.begin(), kNativeEventTypes.end(), type) != kNativeEventTypes.end();
}

rt::ListenerId NativeText::addEventListener(std::string type, Listener listener, bool useCapture, int priority) {
    if (isNativeEventType(type)) return st->addEventListener(std::move(type), std::move(listener), useCapture, priority);
    return rt::Sprite::addEventListener(std::move(type), std::move(listener), useCapture, priority);
}

// Listener ids are unique across dispatchers, so the id alone tells where it was put.
bool NativeText::removeEventListener(rt::ListenerId id) {
    return st->removeEventListener(id) || rt::Sprite::removeEventListener(id);
}

// ---------------------------------------------------------------- border and font

void NativeText::setBorderThickness(unsigned v) {
    borderThickness_ = v;
    render();
}

void NativeText::setBorderColor(uint32_t rgb) {
    borderColor_ = rgb;
    render();
}

void NativeText::setBorderCornerSize(unsigned v) {
    borderCornerSize_ = v;
    render();
}

void NativeText::setFontFamily(std::string family) {
    st->setFontFamily(std::move(family));
    fontChanged();
}

void NativeText::setFontPosture(rt::FontPosture v) {
    st->setFontPosture(v);
    fontChanged();
}

void NativeText::setFontWeight(rt::FontWeight v) {
    st->setFontWeight(v);
    fontChanged();
}

void NativeText::setFontSize(double px) {
    st->setFontSize(px);
    fontChanged();
    render();
}

// A measurement of the old font must not outlive it, on the stage or off it.
void NativeText::fontChanged() { lineMetric_.reset(); }

// Lays out a sample in a temporary text field with the font settings of st. The result is kept in
// lineMetric_ until fontChanged() or render() drops it, so calls in between cost no new layout.
double NativeText::fontHeight() const {
    if (!lineMetric_) {
        rt::TextField probe;
        rt::TextFormat format;
        format.font = st->fontFamily();
        format.size = st->fontSize();
        format.bold = st->fontWeight() == rt::FontWeight::Bold;
        format.italic = st->fontPosture() == rt::FontPosture::Italic;
        probe.setDefaultTextFormat(format);
        probe.setText("QQQ");
        lineMetric_ = probe.getLineMetrics(0);
    }
    return lineMetric_->ascent + lineMetric_->descent;
}

// ---------------------------------------------------------------- size and place

void NativeText::setVisible(bool v) {
    rt::Sprite::setVisible(v);
    // st is not a child of the sprite, so the sprite's own flag does not reach it.
    st->setVisible(v);
}

void NativeText::setWidth(double v) {
    // A negative, infinite or NaN width becomes 0, for which viewPortRect() gives an empty width
    // rather than a negative one.
    width_ = wholePixels(v);
    render();
}

// Follows from the font, the lines and the border, not from a set value: a font height of 18.6, 2
// lines and a border of 1 give 37.2 + 2 + 4 = 43.2, cut to 43. It also stores the result in
// height_, which drawBorder() reads.
double NativeText::height() const {
    height_ = wholePixels(fontHeight() * numberOfLines_ + 2.0 * borderThickness_ + 4);
    return height_;
}

void NativeText::setX(double v) {
    rt::Sprite::setX(v);
    // The viewport of st is given in stage coordinates and does not move along with the sprite, so
    // it has to be set again.
    render();
}

void NativeText::setY(double v) {
    rt::Sprite::setY(v);
    render();
}

// The position is taken as stage coordinates: the parents' positions are not added.
rt::Rectangle NativeText::viewPortRect() const {
    const double b = borderThickness_, f = fontHeight();
    // A width of 201 with a border of 1 leaves 198.5, rounded to 199. A font height of 18 at size
    // 14 on 2 lines gives (36 - 14) * 2 = 44. The lower bound of 0 covers a border too thick for
    // the width.
    return {x() + b, y() + b, std::max(0.0, roundHalfUp(width_ - 2.5 * b)),
            std::max(0.0, roundHalfUp((2 * f - st->fontSize()) * numberOfLines_))};
}

void NativeText::render() {
    if (!stage()) return;
    lineMetric_.reset();
    // Called for its side effect: it refreshes height_ before the border is drawn.
    height();
    st->setViewPort(viewPortRect());
    // Converted because graphics are drawn in local coordinates. In a parent at (10, 0), a sprite
    // at (30, 40) gets the origin (-10, 0), which puts the border at stage x 30, where the
    // viewport expects it.
    drawBorder(graphics(), globalToLocal({x(), y()}));
}

// Cleared first, so that a border set back to 0 goes away.
void NativeText::drawBorder(rt::Graphics& g, const rt::Point& origin) const {
    g.clear();
    if (borderThickness_ == 0) return;
    g.lineStyle(borderThickness_, borderColor_);
    g.drawRoundRect(origin.x, origin.y, static_cast<double>(width_) - borderThickness_, height_, borderCornerSize_,
                    borderCornerSize_);
}

// ---------------------------------------------------------------- freeze

void NativeText::freeze() {
    // A second call keeps the first picture, and without a stage or a live st there is nothing to
    // draw.
    if (snapshot_ || !stage() || st->disposed()) return;
    const rt::Rectangle r = st->viewPort();
    const int w = static_cast<int>(std::lround(r.width)), h = static_cast<int>(std::lround(r.height));
    // An empty viewport yields no picture; the live text stays, and a later unfreeze() does
    // nothing.
    if (w <= 0 || h <= 0) return;
    auto picture = std::make_shared<rt::BitmapData>(w, h, false, 0xFFFFFFFF);
    st->drawViewPortToBitmapData(*picture);
    if (borderThickness_ > 0) {
        auto scratch = std::make_shared<rt::Shape>();
        drawBorder(scratch->graphics(), {0, 0});
        // The picture starts at the viewport's corner, which lies inside the border. With a border
        // of 2 the outline is shifted by (-2, -2), so only what reaches into the viewport is
        // drawn.
        picture->draw(*scratch, rt::Matrix(1, 0, 0, 1, x() - r.x, y() - r.y));
    }
    snapshot_ = std::make_shared<rt::Bitmap>(picture);
    // The viewport is in stage coordinates, but a child is placed in the sprite's own.
    const rt::Point at = globalToLocal({r.x, r.y});
    snapshot_->setX(at.x);
    snapshot_->setY(at.y);
    addChild(snapshot_);
    st->setVisible(false);
}

void NativeText::unfreeze() {
    // Without a snapshot st is left as it is, so a call with no freeze() before it does not show a
    // hidden text.
    if (!snapshot_) return;
    removeChild(snapshot_);
    snapshot_.reset();
    st->setVisible(true);
}

}  // namespace zentrik
