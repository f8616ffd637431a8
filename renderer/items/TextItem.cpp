/*
 * Shows a page's text, draws the stored highlights beneath it and lets the reader add one by
 * dragging. A press in pressed() fixes the start offset and puts move and release listeners on the
 * stage; dragged() redraws the selection; released() hands the span to addHighlight(), which
 * writes it to the book's store and redraws from there. The store is thus the one source for
 * highlights, matched by page and id. Without a region only the plain text exists.
 */
#include "renderer/items/TextItem.h"

#include <algorithm>
#include <cmath>

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/items/base/Asset.h"
#include "renderer/text/PlainText.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "runtime/values/Value.h"

namespace renderer {

namespace {

using engine::Asset;

rt::TextFormatAlign alignOf(const std::string& name) {
    if (name == "center") return rt::TextFormatAlign::Center;
    if (name == "right") return rt::TextFormatAlign::Right;
    if (name == "left") return rt::TextFormatAlign::Left;
    // Unknown and missing names fall to Start, which follows the text's direction, unlike Left.
    return rt::TextFormatAlign::Start;
}

// The store's list of highlights, created empty when absent.
rt::Value highlightsOf(const rt::Value& store) {
    // Without a data object the result is an empty value, so callers test arrayRef() before they
    // use the list.
    rt::Value data = store.get("data");
    if (!data.isObject()) return {};
    if (!data.get("highlights").isArray()) data.set("highlights", rt::ValueArray{});
    return data.get("highlights");
}

}  // namespace

std::shared_ptr<TextItem> TextItem::make(pugi::xml_node xml, int page, int id) {
    auto item = std::make_shared<TextItem>(xml, page, id);
    item->build(xml);
    return item;
}

TextItem::TextItem(pugi::xml_node xml, int pageNo, int index)
    : page(pageNo), id(index), plainText_(PlainText::of(xml.child("source"))) {}

TextItem::~TextItem() { endDrag(); }

void TextItem::build(pugi::xml_node xml) {
    // Without a region the field and both layers stay null, which drawHighlights() and
    // setBitmapDrawMode() test for.
    if (!xml.child("region")) return;
    setX(Asset::number(xml, "region/x"));
    setY(Asset::number(xml, "region/y"));
    highlights_ = std::make_shared<rt::Sprite>();
    highlights_->setMouseEnabled(false);
    selection_ = std::make_shared<rt::Sprite>();
    selection_->setMouseEnabled(false);
    field_ = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    const std::string font = Asset::text(xml, "font");
    format.font = font.empty() ? "Arial" : font;
    const double size = Asset::number(xml, "size");
    format.size = size > 0 ? size : 18;
    const std::string color = Asset::text(xml, "color");
    format.color = color.empty() ? 0x263238 : uint32_t(rt::Value::stringToNumber(color));
    format.align = alignOf(Asset::text(xml, "align"));
    field_->setDefaultTextFormat(format);
    field_->setMultiline(true);
    field_->setWordWrap(true);
    field_->setSelectable(false);
    field_->setWidth(Asset::number(xml, "region/width"));
    field_->setHeight(Asset::number(xml, "region/height"));
    const std::string rtl = Asset::text(xml, "rtl");
    // An rtl element decides by being exactly "true"; without one the manager's direction holds.
    field_->setRtl(rtl.empty() ? engine::External::mg->rtl() : rtl == "true");
    field_->setText(plainText_);
    // Children added later lie on top, so highlights and selection are painted behind the letters.
    addChild(highlights_);
    addChild(selection_);
    addChild(field_);
    field_->addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event&) { pressed(); });
    drawHighlights();
}

void TextItem::fillSpan(rt::Sprite& layer, int start, int end, uint32_t color, double alpha) const {
    rt::Graphics& g = layer.graphics();
    g.beginFill(color, alpha);
    // Both ends count and are held to the text: with 5 characters, a span from -2 to 9 fills
    // offsets 0 to 4. A character without a box is skipped.
    for (int i = std::max(start, 0); i <= end && i < field_->length(); ++i)
        if (const auto box = field_->getCharBoundaries(i)) g.drawRect(box->x, box->y, box->width, box->height);
    g.endFill();
}

void TextItem::drawHighlights() {
    if (!field_) return;
    highlights_->graphics().clear();
    const rt::Value list = highlightsOf(engine::External::mg->getSharedOb());
    const auto records = list.arrayRef();
    if (!records) return;
    for (const rt::Value& h : *records) {
        if (h.get("page").toNumber() != page || h.get("id").toNumber() != id) continue;
        const double color = h.get("color").toNumber();
        fillSpan(*highlights_, int(h.get("start").toNumber()), int(h.get("end").toNumber()),
                 std::isfinite(color) ? uint32_t(color) : kHighlightColor, kHighlightAlpha);
    }
}

void TextItem::addHighlight(int start, int end, uint32_t color) {
    engine::Manager& mg = *engine::External::mg;
    rt::Value store = mg.getSharedOb();
    rt::Value list = highlightsOf(store);
    auto records = list.arrayRef();
    if (!records) {
        mg.log("text highlight not kept: the book has no store");
        return;
    }
    // The record goes in before the flush, so that the flush can include it, and before the
    // redraw, which reads the store afresh.
    records->push_back(rt::ValueObject{{"page", page}, {"id", id}, {"start", start}, {"end", end}, {"color", double(color)}});
    if (rt::Value flush = store.get("flush"); flush.isFunction()) flush.call();
    drawHighlights();
}

void TextItem::setBitmapDrawMode(bool on) {
    // Only the selection layer is hidden; kept highlights stay visible in the bitmap.
    if (selection_) selection_->setVisible(!on);
}

std::optional<int> TextItem::offsetAtPointer() const {
    const rt::Point at{field_->mouseX(), field_->mouseY()};
    // The first box that holds the pointer wins; between lines or past the text there may be none.
    for (int i = 0; i < field_->length(); ++i)
        if (const auto box = field_->getCharBoundaries(i); box && box->contains(at.x, at.y)) return i;
    return std::nullopt;
}

void TextItem::pressed() {
    endDrag();  // a press without its release (a second finger) leaves no listener behind
    selectionStart_ = offsetAtPointer();
    selectionEnd_ = selectionStart_;
    auto stage = this->stage();
    // A press that hits no character starts no drag.
    if (!selectionStart_ || !stage) return;
    // The stage outlives the item, and the item may leave it during the drag: the listeners hold the
    // item weakly and come off the stage they were put on.
    dragStage_ = stage;
    std::weak_ptr<TextItem> weak = std::static_pointer_cast<TextItem>(sharedObject());
    moveListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_MOVE, [weak](rt::Event&) {
        if (auto item = weak.lock()) item->dragged();
    });
    releaseListener_ = stage->addEventListener(rt::MouseEvent::MOUSE_UP, [weak](rt::Event&) {
        if (auto item = weak.lock()) item->released();
    });
}

// A second call does nothing: after the first one the stage pointer is empty, so no listener is
// removed twice.
void TextItem::endDrag() {
    if (auto stage = dragStage_.lock()) {
        stage->removeEventListener(moveListener_);
        stage->removeEventListener(releaseListener_);
    }
    dragStage_.reset();
}

void TextItem::dragged() {
    // Off the letters the last offset hit stays, so the selection does not collapse in a gap
    // between lines.
    if (const auto at = offsetAtPointer()) selectionEnd_ = at;
    selection_->graphics().clear();
    fillSpan(*selection_, std::min(*selectionStart_, *selectionEnd_), std::max(*selectionStart_, *selectionEnd_),
             0x4FA3E0, 0.35);
}

void TextItem::released() {
    endDrag();
    selection_->graphics().clear();
    // Equal offsets mean a tap or a drag that ends on its first character, and add nothing. A drag
    // backwards from 9 to 4 is kept as 4 to 9.
    if (selectionStart_ && selectionEnd_ && *selectionStart_ != *selectionEnd_)
        addHighlight(std::min(*selectionStart_, *selectionEnd_), std::max(*selectionStart_, *selectionEnd_));
    selectionStart_.reset();
    selectionEnd_.reset();
}

}  // namespace renderer
