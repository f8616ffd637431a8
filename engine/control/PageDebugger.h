#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ConfigNumbers.h"
#include "runtime/geometry/Matrix.h"

namespace rt {
class ClassDomain;
class DisplayObject;
class DisplayObjectContainer;
class Sprite;
}  // namespace rt

namespace engine {

// A developer panel beside the host's debug frame: one tile per page with a snapshot and buttons
// that move a page onto the stage and back, take off and give back its mask, reset and restore its
// transform, or hide it; a global strip snapshots every page, scales the panel and moves a page by
// the offsets typed in. The engine makes it at its first start when the host passes `debugFrame`.
class PageDebugger {
public:
    // The artwork ("DebugPage", "DebugGlobal") comes from `domain` (registered class assets first).
    PageDebugger(std::shared_ptr<rt::DisplayObject> frame, std::shared_ptr<rt::ClassDomain> domain);
    ~PageDebugger();
    // Builds the panel; false (logged) when the artwork is missing or the frame has no parent.
    bool start();

    // What a tile remembers of its page, to undo the moves: its parent, mask and matrix.
    struct Tile {
        int id = 0;
        std::shared_ptr<rt::DisplayObjectContainer> mc;
        std::weak_ptr<rt::DisplayObjectContainer> data1{};
        std::shared_ptr<rt::DisplayObject> data2{};
        std::optional<rt::Matrix> data3{};
        std::shared_ptr<rt::DisplayObject> snapshot{};
    };

    const std::shared_ptr<rt::Sprite>& container() const { return container_; }
    const std::shared_ptr<rt::DisplayObjectContainer>& global() const { return dg_; }
    const std::vector<Tile>& tiles() const { return dps_; }

private:
    void hook(const std::shared_ptr<rt::DisplayObjectContainer>& part, const char* button, std::function<void()> action);
    void update();
    void toggleZoom();
    void apply(Tile& tile);
    void toRoot(Tile& tile);
    void toLocal(Tile& tile);
    void unMask(Tile& tile);
    void mask(Tile& tile);
    void identity(Tile& tile);
    void undo(Tile& tile);
    void show(Tile& tile, bool shown);

    std::shared_ptr<rt::DisplayObject> frame_;
    std::shared_ptr<rt::ClassDomain> domain_;
    std::shared_ptr<rt::Sprite> container_;
    std::shared_ptr<rt::DisplayObjectContainer> dg_;
    std::vector<Tile> dps_;
    ConfigNumbers numbers_;  // the page count and size, read within their bounds
};

}  // namespace engine
