/*
 * Clicks the buttons of the debug panel through injected input and reads the results off page 2
 * and the display tree. SetUp builds the stage objects, then startWith starts the engine with or
 * without the debugFrame option. panel() may be used only after a start with the frame, because it
 * dereferences a pointer that is null otherwise. The button test is one long sequence: each step
 * works on the state the step before it left.
 */
#include "engine/control/PageDebugger.h"

#include <gtest/gtest.h>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/input/InputInjector.h"
#include "runtime/text/TextField.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

// The engine module's own artwork, as the host that loaded the module tells the engine.
std::shared_ptr<rt::ClassDomain> engineModuleDomain() {
    registerEngineClasses();
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const rt::ModuleResult loaded = rt::ModuleLoader::load(
        rt::ModuleSource{(fs::path(READER_SOURCE_DIR) / "assets" / "engine" / "Corvadex").string(), "", true},
        rt::LoaderContext{domain});
    // A function that returns a value cannot hold a fatal assertion, so a failed load is reported
    // here and the test still goes on with the domain.
    EXPECT_TRUE(loaded.root) << loaded.error;
    return domain;
}

// A 20-page book of 600 x 800 pages in a 1000 x 700 frame; the debug frame stands at (20, 20) in a
// host container above the engine.
class PageDebuggerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        book.storeConfigXml();
        frame = std::make_shared<rt::Sprite>();
        frame->setX(20);
        frame->setY(20);
        host = std::make_shared<rt::Sprite>();
        stage->addChild(host);
        host->addChild(frame);
        root->setModuleDomain(engineModuleDomain());
        input = std::make_unique<rt::InputInjector>(stage);
    }

    bool startWith(bool debugFrame) {
        rt::Value opts = options(book);
        if (debugFrame) opts.set("debugFrame", rt::Value(std::static_pointer_cast<rt::DisplayObject>(frame)));
        const bool started = startEngine(opts);
        // SetUp has already put host on the stage; adding it again after the start brings it to
        // the front, so clicks meet the panel before the book.
        stage->addChild(host);  // above the engine root
        return started;
    }
    PageDebugger& panel() { return *mg().pageDebugger; }
    // Finds the button by name and maps its local point (4, 4) to the stage, so the click still
    // lands when the host is scaled. A missing button ends only this helper, not the calling test.
    void click(const std::shared_ptr<rt::DisplayObjectContainer>& part, const char* button) {
        auto btn = part->getChildByName(button);
        ASSERT_TRUE(btn) << button;
        const rt::Point at = btn->localToGlobal({4, 4});
        input->click(at.x, at.y);
    }
    // Takes the page number as the index into the tiles; at() rejects a number beyond the last
    // tile.
    void clickTile(int id, const char* button) { click(panel().tiles().at(size_t(id)).mc, button); }

    TempBook book{"basic"};
    std::shared_ptr<rt::Sprite> frame, host;
    std::unique_ptr<rt::InputInjector> input;
    int lookups = 0;
};

TEST_F(PageDebuggerTest, WithoutADebugFrameNoPanelIsMadeNorItsArtworkAskedFor) {
    // Counts the lookups of the panel's artwork: a registered class asset is asked first.
    for (const char* name : {"DebugPage", "DebugGlobal"})
        root->setClassAsset(name, rt::ValueFunction([this](const rt::ValueArray&) {
                                ++lookups;
                                return rt::Value();
                            }));
    // The counting assets are set before this start, so a lookup made while the engine starts
    // would be counted too.
    ASSERT_TRUE(startWith(false));
    EXPECT_EQ(nullptr, mg().pageDebugger);
    EXPECT_EQ(0, lookups);
}

TEST_F(PageDebuggerTest, TheFirstStartLaysOneTilePerPageBesideTheFrameAndARestartNoSecond) {
    ASSERT_TRUE(startWith(true));
    ASSERT_TRUE(mg().pageDebugger);
    const auto& c = panel().container();
    EXPECT_EQ(host, c->parent());
    EXPECT_DOUBLE_EQ(20, c->x());
    EXPECT_DOUBLE_EQ(20, c->y());
    EXPECT_EQ(panel().global(), c->getChildAt(0)) << "the global strip first";
    ASSERT_EQ(20u, panel().tiles().size());
    // The step is read from the loaded artwork: tile 0 lies at 60, tile 1 at 70 plus this width.
    const double box = panel().tiles()[0].mc->getChildByName("pageContainer")->width();
    for (size_t i = 0; i < 20; ++i) EXPECT_DOUBLE_EQ(60 + double(i) * (box + 10), panel().tiles()[i].mc->x()) << i;

    // This second start passes no debugFrame, yet the panel of the first start must stay, neither
    // replaced nor doubled.
    root->start(options(book));
    ASSERT_TRUE(waitForReady());
    EXPECT_EQ(c, panel().container());
    EXPECT_EQ(2, host->numChildren()) << "the frame and one panel";
}

TEST_F(PageDebuggerTest, ButtonsMoveUnmaskResetAndHideAPageAndUndoWhatTheyDid) {
    ASSERT_TRUE(startWith(true));
    auto page = root->getPage(2);
    ASSERT_TRUE(page);
    auto parent = page->parent();
    auto mask = std::make_shared<rt::Sprite>();
    // Gives the page a mask, so that unMaskBtn has something to remove and maskBtn something to
    // bring back.
    page->setMask(mask);
    const rt::Matrix placed = page->matrix();

    // Counterparts first do nothing.
    clickTile(2, "toLocalBtn");
    clickTile(2, "maskBtn");
    clickTile(2, "undoBtn");
    EXPECT_EQ(parent, page->parent());
    EXPECT_EQ(mask, page->mask());
    EXPECT_EQ(placed.tx, page->matrix().tx);

    clickTile(2, "toRootBtn");
    EXPECT_EQ(stage, page->parent());
    clickTile(2, "toLocalBtn");
    EXPECT_EQ(parent, page->parent());

    clickTile(2, "unMaskBtn");
    EXPECT_EQ(nullptr, page->mask());
    clickTile(2, "maskBtn");
    EXPECT_EQ(mask, page->mask());

    // An offset the page did not have at the start shows that undo returns to the state just
    // before identityBtn, 123, and not to the first placement.
    page->setX(123);
    clickTile(2, "identityBtn");
    EXPECT_DOUBLE_EQ(0, page->x());
    EXPECT_DOUBLE_EQ(1, page->matrix().a);
    clickTile(2, "undoBtn");
    EXPECT_DOUBLE_EQ(123, page->x());

    // The field sits in the global strip, while the button that applies it belongs to the tile of
    // page 2. Only tx is filled in.
    std::dynamic_pointer_cast<rt::TextField>(panel().global()->getChildByName("tx"))->setText("40");
    clickTile(2, "applyBtn");
    EXPECT_DOUBLE_EQ(40, page->x());
    EXPECT_DOUBLE_EQ(placed.ty, page->y()) << "an empty ty leaves y";

    clickTile(2, "showBtn");
    EXPECT_FALSE(page->visible());
    clickTile(2, "showBtn");
    EXPECT_TRUE(page->visible());

    // The same button goes to 0.6 and back to 1. It scales the host, so the debug frame shrinks
    // with the panel.
    click(panel().global(), "zoomBtn");
    EXPECT_DOUBLE_EQ(0.6, host->scaleX());
    click(panel().global(), "zoomBtn");
    EXPECT_DOUBLE_EQ(1, host->scaleX());

    click(panel().global(), "updateBtn");
    for (const auto& tile : panel().tiles()) {
        ASSERT_TRUE(tile.snapshot) << tile.id;
        const auto box = tile.mc->getChildByName("pageContainer");
        // The snapshot must leave 4 units of the box free in each direction; 1e-9 absorbs rounding
        // in the scale.
        EXPECT_LE(tile.snapshot->width(), box->width() - 4 + 1e-9) << tile.id;
        EXPECT_LE(tile.snapshot->height(), box->height() - 4 + 1e-9) << tile.id;
        // Only the display object is shrunk: its bitmap keeps the full page width of 600.
        EXPECT_EQ(600, std::dynamic_pointer_cast<rt::Bitmap>(tile.snapshot)->bitmapData()->width());
    }
}

}  // namespace
}  // namespace engine::test
