/*
 * Keeps an editable text in a model and mirrors it into a small display tree that is laid out
 * again after edits and changes of look. Keys and presses arrive through listeners on that tree,
 * while typed and composed text comes from the input backend; both end in the model, then in
 * refresh, which lays out the field before it places caret, scroll and selection. Focus is taken
 * through the stage, whose focus events drive gainFocus and loseFocus. Text being composed stays
 * outside the model until it is committed, so the shown text and caret can differ from the stored
 * ones.
 */
#include "runtime/text/StageText.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/BitmapData.h"
#include "runtime/values/Errors.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/text/FontRegistry.h"
#include "runtime/text/TextCaret.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextInputBackend.h"
#include "runtime/text/Utf16.h"

namespace rt {

namespace {

constexpr double kGutter = 2;  // TextField's inset of the text
constexpr const char* kBullet = "\u2022";

bool isDeviceKey(uint32_t keyCode) {
    return keyCode == Keyboard::BACK || keyCode == Keyboard::MENU || keyCode == Keyboard::SEARCH;
}

// Only the part before the first "-" or "_" counts, so "ar-EG" and "ar_EG" both give "ar"; a tag
// without a separator is compared whole. The match is exact and in lower case.
bool rightToLeftLocale(std::string_view locale) {
    std::string_view language = locale.substr(0, locale.find_first_of("-_"));
    return language == "ar" || language == "he" || language == "iw" || language == "fa" || language == "ur";
}

// Breaks are dropped, not turned into spaces: "a\r\nb" becomes "ab". Working byte by byte cannot
// split a character, because the bytes of a multi-byte UTF-8 sequence are all 0x80 or above.
std::string withoutBreaks(std::string_view s) {
    std::string result(s);
    std::erase_if(result, [](char c) { return c == '\n' || c == '\r'; });
    return result;
}

}  // namespace

StageText::StageText(bool multiline)
    : multiline_(multiline),
      fontFamily_(FontRegistry::kFallbackFamily),
      view_(std::make_shared<Sprite>()),
      clip_(std::make_shared<Shape>()),
      content_(std::make_shared<Sprite>()),
      selection_(std::make_shared<Shape>()),
      field_(std::make_shared<TextField>()),
      caret_(std::make_shared<Shape>()) {
    // The clip is a child of the view as well as its mask, so it moves with the viewport and its
    // rectangle is in the view's own coordinates.
    view_->addChild(clip_);
    view_->setMask(clip_);
    view_->addChild(content_);
    // Child order is drawing order: the selection lies under the text and the caret over it. All
    // three share the content sprite, so scrolling moves them together and boxes measured on the
    // field need no conversion.
    content_->addChild(selection_);
    content_->addChild(field_);
    content_->addChild(caret_);
    field_->setMultiline(multiline);
    field_->setWordWrap(multiline);
    request_.multiline = multiline;
    listen(ownListeners_, field_, Event::FOCUS_IN, [this](Event&) { gainFocus(); });
    listen(ownListeners_, field_, Event::FOCUS_OUT, [this](Event&) { loseFocus(); });
    for (const char* type : {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP})
        listen(ownListeners_, field_, type, [this](Event& e) {
            if (auto* key = dynamic_cast<KeyboardEvent*>(&e)) onKey(*key);
        });
    listen(ownListeners_, view_, MouseEvent::MOUSE_DOWN, [this](Event& e) {
        if (auto* press = dynamic_cast<MouseEvent*>(&e)) onPress(*press);
    });
    refresh();
}

// No events go out from here: the listeners on the view come off first, and the text entry is
// given up quietly.
StageText::~StageText() {
    unlisten(ownListeners_);
    unlisten(stageListeners_);
    // The interval's callback captures this, so it must not outlive the object.
    stopBlink();
    TextInputBackend::current().end(*this);
    auto s = stage();
    // With the listeners gone loseFocus no longer runs, so focused_ still tells whether this field
    // had the keyboard open.
    if (s && focused_) s->setSoftKeyboardRect({});
    if (auto parent = view_->parent()) parent->removeChild(view_);
}

// Keeps the target weakly together with the listener's id, so the record can undo the registration
// without keeping the stage or the field alive.
void StageText::listen(std::vector<Listener>& into, const std::shared_ptr<EventDispatcher>& target, const char* type,
                       EventDispatcher::Listener fn) {
    into.push_back({target, target->addEventListener(type, std::move(fn))});
}

// Targets that have died are skipped, and the emptied list makes a second call do nothing.
void StageText::unlisten(std::vector<Listener>& listeners) {
    for (const Listener& l : listeners)
        if (auto t = l.target.lock()) t->removeEventListener(l.id);
    listeners.clear();
}

std::shared_ptr<DisplayObject> StageText::view() const { return view_; }

// ---------------------------------------------------------------- text and selection

void StageText::setText(std::string_view utf8) {
    model_.setText(utf8);
    // The composition stood in for a selection of the old text, so it goes too. No change event is
    // sent, as this path does not pass through edited.
    composing_.clear();
    refresh();
}

void StageText::selectRange(int anchorIndex, int activeIndex) {
    model_.select(anchorIndex, activeIndex);
    updateCaret();
}

// ---------------------------------------------------------------- placement

void StageText::setStage(const std::shared_ptr<Stage>& s) {
    if (disposed_ || s == stage()) return;
    unlisten(stageListeners_);
    if (auto parent = view_->parent()) parent->removeChild(view_);  // the focus goes with it
    // Changed only after the view has been taken off, so a loseFocus run by that removal still
    // finds the old stage and can clear its keyboard rectangle.
    stage_ = s;
    if (!s) return;
    s->addChild(view_);
    // Registered after the view was added, so attaching does not trigger a raise.
    listen(stageListeners_, s, Event::ADDED, [this](Event& e) { raiseView(e); });
    // The keyboard area is computed from the stage's size, so it has to be asked for again.
    listen(stageListeners_, s, Event::RESIZE, [this](Event&) {
        if (focused_) showKeyboard();
    });
}

// The native field lies over everything: whatever comes onto the stage goes under it.
void StageText::raiseView(const Event& e) {
    auto s = stage();
    auto* added = dynamic_cast<DisplayObject*>(e.target());
    // Only direct children of the stage can cover the view; objects added deeper are ignored.
    // Leaving out the view itself keeps raising it from starting another raise.
    if (s && added && added != view_.get() && added->parent() == s) s->addChild(view_);
}

void StageText::setViewPort(const Rectangle& r) {
    // Everything is checked before anything is stored, so a throw leaves the old viewport in
    // place. Negative positions and zero sizes are accepted.
    for (double v : {r.x, r.y, r.width, r.height})
        if (!std::isfinite(v)) throw ArgumentError("StageText viewPort: not a finite rectangle");
    if (r.width < 0 || r.height < 0) throw ArgumentError("StageText viewPort: negative size");
    // The request holds the only copy of the viewport: layout, scrolling and the backend all read
    // it from here.
    request_.area = r;
    view_->setX(r.x);
    view_->setY(r.y);
    clip_->graphics().clear();
    clip_->graphics().beginFill(0);
    clip_->graphics().drawRect(0, 0, r.width, r.height);
    clip_->graphics().endFill();
    refresh();
    requestChanged();
}

void StageText::setVisible(bool v) {
    visible_ = v;
    view_->setVisible(v);
}

void StageText::dispose() {
    // Must come before disposed_ is set, because setStage ignores calls on a disposed field.
    setStage(nullptr);
    stopBlink();
    disposed_ = true;
}

void StageText::drawViewPortToBitmapData(BitmapData& bitmap) {
    // Sizes round to the nearest pixel, halves upwards: a viewport of 100.4 by 20.5 needs a bitmap
    // of 100 by 21.
    if (bitmap.width() != std::lround(request_.area.width) || bitmap.height() != std::lround(request_.area.height))
        throw ArgumentError("drawViewPortToBitmapData: the bitmap is not of the viewport's size");
    // The blink may be in either phase, so the state found here is put back afterwards.
    const bool caretShown = caret_->visible();
    caret_->setVisible(false);
    bitmap.draw(*view_);
    caret_->setVisible(caretShown);
}

// ---------------------------------------------------------------- focus

void StageText::assignFocus() {
    // Sets only the stage's focus; the field's focus event then leads to gainFocus, the same way a
    // press takes.
    if (auto s = stage()) s->setFocus(field_);
}

// Listeners may drop the last reference to this field: each entry point that dispatches keeps it alive.
void StageText::gainFocus() {
    if (focused_) return;
    const auto keepAlive = sharedDispatcher();
    // Set before any event goes out, so that a listener that moves the focus away gets a full
    // loseFocus. The flag is therefore tested again after the dispatches, and the backend is not
    // started for a field that has already lost the focus.
    focused_ = true;
    dispatchEvent(Event(Event::FOCUS_IN));
    if (focused_) dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING, trigger_));
    if (!focused_) return;  // a listener moved the focus on
    TextInputBackend::current().begin(*this, request_);
    showKeyboard();
    dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE, trigger_));
    // If a listener just took the focus away, focused_ is false here and this draws no caret.
    updateCaret();
}

void StageText::loseFocus() {
    if (!focused_) return;
    const auto keepAlive = sharedDispatcher();
    // Cleared first, so the refresh below draws neither caret nor selection and does not restart
    // the blink.
    focused_ = false;
    TextInputBackend::current().end(*this);
    // An unfinished composition is discarded, not committed to the text.
    composing_.clear();
    stopBlink();
    refresh();
    dispatchEvent(Event(Event::FOCUS_OUT));
    if (auto s = stage()) s->setSoftKeyboardRect({});
    dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE, SoftKeyboardTrigger::ContentTriggered));
}

void StageText::showKeyboard() {
    if (auto s = stage()) s->setSoftKeyboardRect(TextInputBackend::current().keyboardArea(s->stageWidth(), s->stageHeight()));
}

void StageText::requestChanged() {
    // Without the focus nothing is sent; gainFocus passes the whole request to the backend,
    // including changes made in the meantime.
    if (focused_) TextInputBackend::current().update(*this, request_);
}

// ---------------------------------------------------------------- look and rules

void StageText::setFontFamily(std::string family) {
    fontFamily_ = std::move(family);
    refresh();
}

void StageText::setFontSize(double px) {
    // An unusable size is ignored without an error and the previous one stays.
    if (!std::isfinite(px) || px <= 0) return;
    fontSize_ = px;
    refresh();
}

void StageText::setFontWeight(FontWeight w) {
    fontWeight_ = w;
    refresh();
}

void StageText::setFontPosture(FontPosture p) {
    fontPosture_ = p;
    refresh();
}

void StageText::setColor(uint32_t rgb) {
    // Drops anything above the 24 colour bits: 0xFF112233 is kept as 0x112233.
    color_ = rgb & 0xFFFFFF;
    refresh();
}

void StageText::setTextAlign(TextFormatAlign a) {
    textAlign_ = a;
    refresh();
}

void StageText::setDisplayAsPassword(bool v) {
    request_.password = v;
    refresh();
    requestChanged();
}

void StageText::setEditable(bool v) {
    editable_ = v;
    updateCaret();
}

// A negative limit becomes 0, which means no limit.
void StageText::setMaxChars(int n) { maxChars_ = std::max(0, n); }

std::optional<std::string> StageText::restrict() const {
    return restrict_ ? std::optional<std::string>(restrict_->pattern()) : std::nullopt;
}

void StageText::setRestrict(std::optional<std::string> pattern) {
    // Affects only text typed later; what the field already holds is not filtered again.
    restrict_.reset();
    if (pattern) restrict_.emplace(*pattern);
}

void StageText::setAutoCorrect(bool v) {
    request_.autoCorrect = v;
    requestChanged();
}

void StageText::setAutoCapitalize(AutoCapitalize a) {
    request_.autoCapitalize = a;
    requestChanged();
}

void StageText::setReturnKeyLabel(ReturnKeyLabel l) {
    request_.returnKeyLabel = l;
    requestChanged();
}

void StageText::setSoftKeyboardType(SoftKeyboardType t) {
    request_.keyboardType = t;
    requestChanged();
}

void StageText::setLocale(std::string locale) {
    request_.locale = std::move(locale);
    // The language decides the field's direction, so the layout changes as well as the keyboard
    // request.
    refresh();
    requestChanged();
}

// ---------------------------------------------------------------- input

void StageText::commitText(std::string_view utf8) {
    composing_.clear();
    if (!editable_) {
        // Editing may have been switched off during a composition; the refresh takes the abandoned
        // characters off the display.
        refresh();
        return;
    }
    std::string typed = multiline_ ? std::string(utf8) : withoutBreaks(utf8);
    // Filtered before the insert, so refused characters do not count towards maxChars.
    if (restrict_) typed = restrict_->filter(typed);
    edited(model_.insert(typed, maxChars_));
}

void StageText::composeText(std::string_view utf8) {
    if (!editable_) return;
    // Stored unfiltered and outside the model; an empty string takes the composition off the
    // display.
    composing_ = utf8;
    refresh();
}

void StageText::edited(bool changed) {
    const auto keepAlive = sharedDispatcher();
    // Comes before the event, so a change listener that asks for caretBounds or the text field
    // sees the new layout.
    refresh();
    if (changed) dispatchEvent(Event(Event::CHANGE));
}

void StageText::onKey(KeyboardEvent& e) {
    const auto keepAlive = sharedDispatcher();
    if (!isDeviceKey(e.keyCode())) e.stopPropagation();
    // Listeners get a new event sent from this object, while the original stays with the inner
    // field. A prevented default is carried back to the original, and the key then does nothing
    // here.
    KeyboardEvent own(e.type(), e.keyCode(), e.charCode(), e.modifiers());
    if (!dispatchEvent(own)) {
        e.preventDefault();
        return;
    }
    // The focus is tested again because a keyDown listener may have moved it. Key releases are
    // only reported.
    if (e.type() == KeyboardEvent::KEY_DOWN && focused_) handleKey(e.keyCode(), e.shiftKey());
}

void StageText::handleKey(uint32_t keyCode, bool shift) {
    switch (keyCode) {
    case Keyboard::BACKSPACE:
    case Keyboard::DELETE:
        if (editable_) edited(model_.erase(keyCode == Keyboard::DELETE ? 1 : -1));
        break;
    case Keyboard::ENTER:
        if (editable_ && multiline_) edited(model_.insert("\n", maxChars_));
        break;
    case Keyboard::LEFT:
    case Keyboard::RIGHT:
        moveAlongLine(keyCode == Keyboard::RIGHT ? 1 : -1, shift);
        break;
    case Keyboard::HOME:
    case Keyboard::END: {
        const int line = TextCaret::lineOf(*field_, model_.active());
        model_.moveTo(keyCode == Keyboard::HOME ? TextCaret::lineStart(*field_, line) : TextCaret::lineEnd(*field_, line),
                      shift);
        updateCaret();
        break;
    }
    case Keyboard::UP:
    case Keyboard::DOWN:
        if (multiline_) moveAcrossLines(keyCode == Keyboard::DOWN ? 1 : -1, shift);
        break;
    default:
        break;
    }
}

// `direction` is on screen (+1: right); on a right-to-left line that is backwards in the text.
void StageText::moveAlongLine(int direction, bool shift) {
    if (TextCaret::rightToLeft(*field_, TextCaret::lineOf(*field_, model_.active()))) direction = -direction;
    // Without Shift an existing selection collapses to its edge instead of moving one further:
    // with 2 to 5 selected, Left gives 2 and Right gives 5 on a left-to-right line.
    if (model_.hasSelection() && !shift)
        model_.moveTo(direction < 0 ? model_.begin() : model_.end(), false);
    else
        model_.moveTo(model_.step(model_.active(), direction), shift);
    updateCaret();
}

// Beyond the first or last line the caret goes to the start or the end of the text.
void StageText::moveAcrossLines(int direction, bool shift) {
    const int line = TextCaret::lineOf(*field_, model_.active()) + direction;
    int target = direction < 0 ? 0 : model_.length();
    if (line >= 0 && line < field_->numLines()) {
        const Rectangle caret = TextCaret::at(*field_, model_.active());
        const Rectangle there = TextCaret::at(*field_, TextCaret::lineStart(*field_, line));
        // Keeps the caret's x and aims at the middle of the other line: from x 40 to a line at y
        // 20 of height 14, the point tested is (40, 27). The x is not remembered between moves, so
        // passing through a short line can shift the column.
        target = TextCaret::indexAt(*field_, {caret.x, there.y + there.height / 2});
    }
    model_.moveTo(target, shift);
    updateCaret();
}

void StageText::onPress(MouseEvent& e) {
    auto s = stage();
    if (!s) return;
    const auto keepAlive = sharedDispatcher();
    // Set only around setFocus, so that the keyboard events gainFocus sends from inside that call
    // report the user as the cause.
    trigger_ = SoftKeyboardTrigger::UserTriggered;
    s->setFocus(field_);
    trigger_ = SoftKeyboardTrigger::ContentTriggered;
    // During a composition the field shows more than the model holds, so an index found under the
    // pointer would not fit the model.
    if (!composing_.empty()) return;
    model_.moveTo(TextCaret::indexAt(*field_, field_->globalToLocal(e.stagePosition())), e.shiftKey());
    updateCaret();
}

// ---------------------------------------------------------------- drawing

std::string StageText::shownText() const {
    auto shown = [this](std::string_view s) {
        if (!request_.password) return std::string(s);
        std::string bullets;
        // One bullet for each UTF-16 unit, not each character, keeps field indices equal to model
        // indices; a character outside the basic plane shows as two bullets.
        for (int i = utf16::length(s); i > 0; --i) bullets += kBullet;
        return bullets;
    };
    const std::string& t = model_.text();
    if (composing_.empty()) return shown(t);
    // Model indices count UTF-16 units but substr needs bytes: in "éa" with a precomposed é, index
    // 1 is byte 2. The composition is shown in place of the selection, which stays in the model
    // until the commit.
    const size_t b = utf16::byteOffset(t, model_.begin()), e = utf16::byteOffset(t, model_.end());
    return shown(std::string_view(t).substr(0, b)) + shown(composing_) + shown(std::string_view(t).substr(e));
}

int StageText::shownCaret() const {
    // The caret sits behind the composition: with the selection starting at 3 and two units
    // composed, it is at 5.
    return composing_.empty() ? model_.active() : model_.begin() + utf16::length(composing_);
}

void StageText::refresh() {
    // Must run first, since the caret is measured on the laid-out field.
    layoutField();
    updateCaret();
}

// A one-line field grows sideways with its text and a multi-line one downwards; the view's clip shows
// the viewport's part of it.
void StageText::layoutField() {
    TextFormat format;
    format.font = fontFamily_;
    format.size = fontSize_;
    format.bold = fontWeight_ == FontWeight::Bold;
    format.italic = fontPosture_ == FontPosture::Italic;
    format.color = color_;
    format.align = textAlign_;
    field_->setRtl(rightToLeftLocale(request_.locale));
    field_->setDefaultTextFormat(format);
    field_->setText(shownText());
    if (!composing_.empty()) {
        TextFormat underline;
        underline.underline = true;
        // From the start of the selection to the shown caret is exactly the composed text.
        field_->setTextFormat(underline, model_.begin(), shownCaret());
    }
    if (multiline_) {
        field_->setWidth(request_.area.width);
        // Text 100 high in a viewport of 60 gives a field of 104, which leaves 44 to scroll.
        field_->setHeight(std::max(request_.area.height, field_->textHeight() + 2 * kGutter));
    } else {
        // Leaves room for both gutters and a caret after the last character: a text width of 150.3
        // gives 151 + 4 + 1 = 156. Shorter text keeps the viewport's width, so alignment has space
        // to work in.
        field_->setWidth(std::max(request_.area.width, std::ceil(field_->textWidth()) + 2 * kGutter + kCaretWidth));
        field_->setHeight(request_.area.height);
    }
}

void StageText::updateCaret() {
    const Rectangle caret = TextCaret::at(*field_, shownCaret());
    scrollTo(caret);
    Graphics& g = caret_->graphics();
    g.clear();
    if (focused_ && editable_) {
        g.beginFill(color_);
        // At the right edge the caret is pulled inside the box: in a field 100 wide, a caret at
        // 100 is drawn at 99.
        g.drawRect(std::min(caret.x, field_->boxWidth() - kCaretWidth), caret.y, kCaretWidth, caret.height);
        g.endFill();
        // Each update starts a new blink period, so the caret stays visible while the user types
        // or moves it.
        restartBlink();
    }
    drawSelection();
}

void StageText::scrollTo(const Rectangle& caret) {
    // Moves the offset only as far as needed to show the range, then limits it to the content,
    // which also pulls the view back when text gets shorter. With a view of 100, content of 156,
    // offset 0 and the caret at x 150, the range is 148 to 153 and the offset becomes 53, within
    // the limit of 56.
    auto axis = [](double offset, double from, double to, double view, double content) {
        if (from < offset) offset = from;
        if (to > offset + view) offset = to - view;
        return std::clamp(offset, 0.0, std::max(0.0, content - view));
    };
    // The content's position is the negated scroll offset, hence the sign changes on the way in
    // and out.
    content_->setX(-axis(-content_->x(), caret.x - kGutter, caret.x + kCaretWidth + kGutter, request_.area.width,
                         field_->boxWidth()));
    content_->setY(-axis(-content_->y(), caret.y, caret.bottom(), request_.area.height, field_->boxHeight()));
}

void StageText::drawSelection() {
    Graphics& g = selection_->graphics();
    g.clear();
    if (!focused_ || !composing_.empty() || !model_.hasSelection()) return;
    g.beginFill(kSelectionColor);
    for (int i = model_.begin(); i < model_.end(); ++i)
        if (auto box = field_->getCharBoundaries(i)) g.drawRect(box->x, box->y, box->width, box->height);
    g.endFill();
}

Rectangle StageText::caretBounds() const {
    // Measured from the layout and not from the caret shape, so it holds without the focus too;
    // localToGlobal then adds the viewport's position and the scroll.
    const Rectangle caret = TextCaret::at(*field_, shownCaret());
    const Point p = field_->localToGlobal({caret.x, caret.y});
    return {p.x, p.y, 0, caret.height};
}

void StageText::restartBlink() {
    // Clearing the old timer first keeps at most one interval running.
    stopBlink();
    caret_->setVisible(true);
    blink_ = Scheduler::instance().setInterval(kCaretBlinkMs, [this] { caret_->setVisible(!caret_->visible()); });
}

void StageText::stopBlink() {
    // Zero stands for no timer, so stopping twice does nothing.
    if (blink_) Scheduler::instance().clearTimer(blink_);
    blink_ = 0;
}

}  // namespace rt
