#pragma once

#include <memory>

namespace rt {
class Bitmap;
class DisplayObject;
}  // namespace rt

namespace shell {

// A screen bar frozen as a picture while pages move, so that the page transition does not redraw the
// bar's vector art: freeze puts a bitmap snapshot in the bar's place on the display list and takes the
// bar off; thaw puts the bar back in the snapshot's place. Freezing a frozen bar does nothing, so a
// second transition never leaves a snapshot behind.
class FrozenBar {
public:
    explicit FrozenBar(std::shared_ptr<rt::DisplayObject> bar) : bar_(std::move(bar)) {}

    void freeze();
    void thaw();
    bool frozen() const { return snapshot_ != nullptr; }
    const std::shared_ptr<rt::DisplayObject>& bar() const { return bar_; }

private:
    std::shared_ptr<rt::DisplayObject> bar_;
    std::shared_ptr<rt::Bitmap> snapshot_;
};

}  // namespace shell
