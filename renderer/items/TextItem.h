#pragma once

#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "runtime/display/Sprite.h"

namespace rt {
class Stage;
class TextField;
}  // namespace rt

namespace renderer {

// A `text` item of a page: its plain text feeds the search. With a `region` (x, y, width, height
// in page pixels) the text shows there as live text (children `font`, `size`, `color`, `align`
// "left", "center" or "right", `rtl`), over the reader's highlights of it; a press and drag across
// the text adds a highlight. Highlights live in the per-book store field `highlights`.
class TextItem : public rt::Sprite {
public:
    static constexpr uint32_t kHighlightColor = 0xFFE066;
    static constexpr double kHighlightAlpha = 0.45;

    // `page`: the page number; `id`: the item's index among the page element's children after `no`.
    static std::shared_ptr<TextItem> make(pugi::xml_node xml, int page, int id);
    TextItem(pugi::xml_node xml, int page, int id);
    ~TextItem() override;

    const std::string& plainText() const { return plainText_; }
    // Nothing without a region.
    const std::shared_ptr<rt::TextField>& field() const { return field_; }
    // Draws the store's highlights of this item again.
    void drawHighlights();
    // Keeps [start, end] (inclusive offsets of the plain text) in the store, and shows it.
    void addHighlight(int start, int end, uint32_t color = kHighlightColor);
    // While the screen is drawn into a bitmap, a selection in progress does not show.
    void setBitmapDrawMode(bool on);

    const int page;
    const int id;

private:
    void build(pugi::xml_node xml);
    void fillSpan(rt::Sprite& layer, int start, int end, uint32_t color, double alpha) const;
    // The text offset under the pointer, or none.
    std::optional<int> offsetAtPointer() const;
    void pressed();
    void dragged();
    void released();
    // Takes the drag's listeners off the stage they were put on.
    void endDrag();

    std::string plainText_;
    std::shared_ptr<rt::TextField> field_;
    std::shared_ptr<rt::Sprite> highlights_;
    std::shared_ptr<rt::Sprite> selection_;
    std::optional<int> selectionStart_;
    std::optional<int> selectionEnd_;
    rt::ListenerId moveListener_ = 0;
    rt::ListenerId releaseListener_ = 0;
    std::weak_ptr<rt::Stage> dragStage_;
};

}  // namespace renderer
