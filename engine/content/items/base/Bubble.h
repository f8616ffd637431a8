#pragma once

#include <memory>
#include <string_view>

#include "engine/content/items/base/Asset.h"

namespace engine {

// An item with a pop-up button (`bubbleBtn`) that the page's popup queue shows in turn.
class Bubble : public Asset {
public:
    static constexpr double kSeconds = 0.5;
    static constexpr double kSmallScale = 0.1;

    Bubble(const ItemContext& context, std::string_view className) : Asset(context, className) {}

    // Grows in from scale 0.1 to the scale that shows it at its own size on screen; nothing when
    // the button is not on the stage.
    virtual void showBubble();
    // Shrinks away to scale 0.1 and hides.
    void hideBubble();
    // Hidden at once, its animations stopped.
    void stopInteraction() override;

    std::shared_ptr<rt::DisplayObject> bubbleBtn;
};

}  // namespace engine
