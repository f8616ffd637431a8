#pragma once

#include <memory>
#include <vector>

#include "engine/content/items/PageInteraction.h"

namespace renderer {

class Object3DItem;
class TextItem;

// One page's object of our renderer: the engine's page items, then the page's texts and its 3D
// objects.
class BookPage : public engine::PageInteraction {
public:
    using PageInteraction::PageInteraction;

    const std::vector<std::shared_ptr<TextItem>>& texts() const { return texts_; }
    const std::vector<std::shared_ptr<Object3DItem>>& objects3D() const { return objects3D_; }
    // Every page object, and those made later until it changes again.
    static void setBitmapDrawMode(bool on);

protected:
    void buildItems() override;

private:
    std::vector<std::shared_ptr<TextItem>> texts_;
    std::vector<std::shared_ptr<Object3DItem>> objects3D_;
    static inline std::vector<std::weak_ptr<BookPage>> live_;
    static inline bool bitmapDrawMode_ = false;
};

}  // namespace renderer
