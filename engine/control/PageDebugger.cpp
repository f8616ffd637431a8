/*
 * Builds a panel of page tiles from library artwork and wires its buttons to actions on the live
 * pages. start() makes the container, the global strip and the tiles; after that everything runs
 * from click listeners. Each action finds its page afresh through Page::getPage() by the tile's
 * id, so no tile holds on to a page. The paired actions share the tile's data1, data2 and data3:
 * toRoot, unMask and identity save a value there, and toLocal, mask and undo put it back.
 */
#include "engine/control/PageDebugger.h"

#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "library/Func.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"

namespace engine {

namespace {

constexpr double kFirstTileX = 60;
constexpr double kTileGap = 10;
constexpr double kSnapshotMargin = 2;
constexpr double kZoomedOut = 0.6;

std::shared_ptr<rt::DisplayObjectContainer> artwork(const char* name, const std::shared_ptr<rt::ClassDomain>& domain) {
    return std::dynamic_pointer_cast<rt::DisplayObjectContainer>(Manager::getInstance().newInstance(name, domain));
}

std::string textOf(const std::shared_ptr<rt::DisplayObjectContainer>& part, const char* name) {
    auto field = std::dynamic_pointer_cast<rt::TextField>(part->getChildByName(name));
    return field ? field->text() : "";
}

}  // namespace

PageDebugger::PageDebugger(std::shared_ptr<rt::DisplayObject> frame, std::shared_ptr<rt::ClassDomain> domain)
    : frame_(std::move(frame)), domain_(std::move(domain)) {}

PageDebugger::~PageDebugger() = default;

bool PageDebugger::start() {
    Manager& mg = Manager::getInstance();
    // The frame and the global artwork are checked before anything is added, so a false result
    // leaves the display as it was.
    auto parent = frame_ ? frame_->parent() : nullptr;
    if (!parent) {
        mg.log("page debugger: the debug frame is not on the display");
        return false;
    }
    dg_ = artwork("DebugGlobal", domain_);
    if (!dg_) {
        mg.log("page debugger: no \"DebugGlobal\" artwork");
        return false;
    }
    container_ = std::make_shared<rt::Sprite>();
    container_->setX(frame_->x());
    container_->setY(frame_->y());
    parent->addChild(container_);
    container_->addChild(dg_);
    hook(dg_, "updateBtn", [this] { update(); });
    hook(dg_, "zoomBtn", [this] { toggleZoom(); });

    const int pages = numbers_.pages();
    dps_.reserve(size_t(pages));
    // Tiles run left to right by the width of their page box: with a first box 100 wide, the
    // second tile starts at 60 + 100 + 10 = 170.
    double x = kFirstTileX;
    for (int id = 0; id < pages; ++id) {
        auto mc = artwork("DebugPage", domain_);
        if (!mc) {
            mg.log("page debugger: no \"DebugPage\" artwork");
            // Running out of tile artwork ends the row but not the start: the tiles made so far
            // stay usable and start() returns true.
            break;
        }
        mc->setField("id", id);
        mc->setX(x);
        container_->addChild(mc);
        dps_.push_back({.id = id, .mc = mc});
        if (auto box = mc->getChildByName("pageContainer")) x += box->width();
        x += kTileGap;
        // Listeners keep the tile's index and look it up in dps_ on each click, so they do not
        // depend on where the vector stores its elements.
        const size_t i = dps_.size() - 1;
        auto onTile = [this, i](void (PageDebugger::*action)(Tile&)) { return [this, i, action] { (this->*action)(dps_[i]); }; };
        hook(mc, "applyBtn", onTile(&PageDebugger::apply));
        hook(mc, "toRootBtn", onTile(&PageDebugger::toRoot));
        hook(mc, "toLocalBtn", onTile(&PageDebugger::toLocal));
        hook(mc, "unMaskBtn", onTile(&PageDebugger::unMask));
        hook(mc, "maskBtn", onTile(&PageDebugger::mask));
        hook(mc, "identityBtn", onTile(&PageDebugger::identity));
        hook(mc, "undoBtn", onTile(&PageDebugger::undo));
        if (auto showBtn = mc->getChildByName("showBtn")) {
            // The field begins as true because the page starts out shown; each click flips it and
            // passes the new value to show().
            showBtn->setField("selected", true);
            // The button holds this listener, so the listener holds the button weakly.
            hook(mc, "showBtn", [this, i, weakBtn = std::weak_ptr<rt::DisplayObject>(showBtn)] {
                auto btn = weakBtn.lock();
                if (!btn) return;
                const bool selected = !btn->field("selected").toBoolean();
                btn->setField("selected", selected);
                show(dps_[i], selected);
            });
        }
        // traceBtn does nothing.
    }
    return true;
}

void PageDebugger::hook(const std::shared_ptr<rt::DisplayObjectContainer>& part, const char* button,
                        std::function<void()> action) {
    auto btn = part->getChildByName(button);
    // Artwork may leave out a button; the action behind it is then just not reachable.
    if (!btn) return;
    btn->addEventListener(rt::MouseEvent::CLICK, [action = std::move(action)](rt::Event&) { action(); });
}

void PageDebugger::update() {
    const double w = numbers_.width(), h = numbers_.height();
    for (Tile& tile : dps_) {
        auto page = Page::getPage(tile.id);
        auto box = tile.mc->getChildByName("pageContainer");
        if (!page || !box) continue;
        std::shared_ptr<rt::BitmapData> pixels;
        try {
            pixels = std::make_shared<rt::BitmapData>(rt::toIntSafe(w), rt::toIntSafe(h), true, 0);
        } catch (const std::exception&) {
            continue;  // a page size no bitmap can take
        }
        pixels->draw(*page);
        // The old snapshot goes only once the new one has been drawn, so a tile skipped above
        // keeps its last picture.
        if (tile.snapshot) tile.mc->removeChild(tile.snapshot);
        tile.snapshot = std::make_shared<rt::Bitmap>(pixels);
        tile.mc->addChild(tile.snapshot);
        lib::Func::fitInContainer(*tile.snapshot, *box, kSnapshotMargin);
    }
}

void PageDebugger::toggleZoom() {
    auto parent = container_->parent();
    if (!parent) return;
    // The parent is scaled, so the frame beside the panel shrinks with it. A scale of exactly 1
    // becomes 0.6, and any other value returns to 1.
    const double scale = parent->scaleX() == 1 ? kZoomedOut : 1;
    parent->setScaleX(scale);
    parent->setScaleY(scale);
}

void PageDebugger::apply(Tile& tile) {
    auto page = Page::getPage(tile.id);
    if (!page) return;
    rt::Matrix m = page->matrix();
    const std::string tx = textOf(dg_, "tx"), ty = textOf(dg_, "ty");
    // The typed numbers replace the offsets rather than add to them, and an empty field keeps the
    // current one: "40" in tx with ty empty sets x to 40 and leaves y alone.
    if (!tx.empty()) m.tx = rt::Value::stringToNumber(tx);
    if (!ty.empty()) m.ty = rt::Value::stringToNumber(ty);
    page->setMatrix(m);
}

void PageDebugger::toRoot(Tile& tile) {
    auto page = Page::getPage(tile.id);
    auto stage = container_->stage();
    if (!page || !stage) return;
    // The parent must be noted before addChild, which moves the page to the stage. It is held
    // weakly, so the tile does not keep a removed parent alive, and toLocal() does nothing once it
    // is gone.
    tile.data1 = page->parent();
    stage->addChild(page);
}

void PageDebugger::toLocal(Tile& tile) {
    auto page = Page::getPage(tile.id);
    auto parent = tile.data1.lock();
    if (page && parent) parent->addChild(page);
}

void PageDebugger::unMask(Tile& tile) {
    auto page = Page::getPage(tile.id);
    if (!page) return;
    // Saved before it is cleared; mask() has nothing to give back if the page had no mask.
    tile.data2 = page->mask();
    page->setMask(nullptr);
}

void PageDebugger::mask(Tile& tile) {
    auto page = Page::getPage(tile.id);
    if (page && tile.data2) page->setMask(tile.data2);
}

void PageDebugger::identity(Tile& tile) {
    auto page = Page::getPage(tile.id);
    if (!page) return;
    // data3 stays empty until this runs, which is how undo() knows whether there is a matrix to
    // restore.
    tile.data3 = page->matrix();
    page->setMatrix(rt::Matrix());
}

void PageDebugger::undo(Tile& tile) {
    auto page = Page::getPage(tile.id);
    if (page && tile.data3) page->setMatrix(*tile.data3);
}

void PageDebugger::show(Tile& tile, bool shown) {
    if (auto page = Page::getPage(tile.id)) page->setVisible(shown);
}

}  // namespace engine
