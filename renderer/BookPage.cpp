/*
 * Turns a page's XML into display children and spreads the bitmap draw mode over the pages.
 * buildItems() runs the base build first, so texts and 3D objects are added after the engine's
 * items, then enters the page in live_, the static list that setBitmapDrawMode() walks.
 */
#include "renderer/BookPage.h"

#include <exception>
#include <string_view>

#include "renderer/items/Object3DItem.h"
#include "renderer/items/TextItem.h"

namespace renderer {

void BookPage::buildItems() {
    PageInteraction::buildItems();
    try {
        // Items count from the first child after the page's number, as the store's highlights do.
        int index = 0;
        bool first = true;
        for (pugi::xml_node child : ob.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = child.name();
            if (first && name == "no") {
                first = false;
                continue;
            }
            first = false;
            if (name == "text") {
                auto text = TextItem::make(child, id, index);
                text->setBitmapDrawMode(bitmapDrawMode_);
                addChild(text);
                texts_.push_back(text);
            } else if (name == "_3d") {
                auto object = Object3DItem::make(child, id);
                addChild(object);
                objects3D_.push_back(object);
            }
            // Elements of other kinds count too: the children no, image, text give the text index
            // 1.
            ++index;
        }
    } catch (const std::exception& e) {
        logFailure("text and _3d", e.what());
    }
    // Weak entries keep no page alive; dropping the expired ones here stops the list from growing
    // with each page built.
    std::erase_if(live_, [](const auto& weak) { return weak.expired(); });
    live_.push_back(std::static_pointer_cast<BookPage>(sharedObject()));
}

void BookPage::setBitmapDrawMode(bool on) {
    bitmapDrawMode_ = on;
    for (const auto& weak : live_)
        if (auto page = weak.lock())
            for (const auto& text : page->texts_) text->setBitmapDrawMode(on);
}

}  // namespace renderer
