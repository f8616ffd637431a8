/*
 * Checks where a side panel stands and how it opens, closes, resizes and is taken apart. The
 * docking sums are tested on plain figures; the other tests open a panel on the root, let the
 * virtual clock run past the slide and then look at its parts. The panel itself stays at the
 * docking edge while its container slides from 0 to -320 and back. The Manager's listener registry
 * is counted before opening, so that the tests can tell what a panel adds and gives back.
 */
#include "shell/layout/v2shared/containers/SidePanel.h"

#include "runtime/display/Sprite.h"
#include "runtime/input/MouseEvent.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

TEST(SidePanelDockTest, OpenPanelsStandBesideTheBar) {
    struct Case {
        const char* name;
        SidePanel::Surroundings around;
        double panelWidth;
        double left, right, y, height;
    };
    // The top is the third figure plus 15, so 60 gives 75 and 0 gives 15. The height leaves 5 at
    // the bottom: 768 - 75 - 5 = 688. With the last flag set the fifth figure comes off too: 1024
    // - 75 - 5 - 90 = 854.
    for (const Case& c : {
             Case{"landscape", {1024, 768, 60, 944, 80, false}, 320, 624, 944, 75, 688},
             Case{"portrait", {768, 1024, 60, 768, 90, true}, 320, 448, 768, 75, 854},
             Case{"no header", {1024, 768, 0, 944, 80, false}, 400, 544, 944, 15, 748},
         }) {
        SCOPED_TRACE(c.name);
        const SidePanel::Dock at = SidePanel::dock(c.around);
        // The panel docks at the bar's edge; its container slides to -width.
        EXPECT_EQ(at.x - c.panelWidth, c.left);
        EXPECT_EQ(at.x, c.right);
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(at.height, c.height);
    }
}

class SidePanelTest : public ScreenTest {
protected:
    // The content is 200 wide and 900 high, taller than the panel on this stage, so there is
    // something to scroll. The 400 ms outlast the slide, and the panel is returned fully open.
    std::shared_ptr<SidePanel> openPanel(bool alignCenter = false) {
        auto panel = SidePanel::create();
        panel->setContent("Chapters", box(200, 900), {.alignCenter = alignCenter});
        panel->showPanel();
        wait(400);
        return panel;
    }
};

TEST_F(SidePanelTest, SlidesInOnTheRootAndClosesOnAPressOutside) {
    mg().mobile = true;
    // Compared by difference, because the registry may already hold entries that are not the
    // panel's.
    const size_t registered = mg().listeners.size();
    auto panel = openPanel();
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(panel->container()->x(), -320);
    EXPECT_EQ(panel->x(), kStageW) << "no button bar yet: it docks at the stage's edge";
    EXPECT_EQ(panel->bg->height(), kStageH - 15 - 5);
    EXPECT_EQ(mg().listeners.size(), registered + 2);

    // A press inside does not close it.
    auto inside = panel->mc->localToGlobal({20, 20});
    // The point is taken from the content's own coordinates, so it stays inside wherever the panel
    // docks.
    input->press(inside.x, inside.y);
    input->release(inside.x, inside.y);
    EXPECT_EQ(panel->state(), SidePanel::State::Open);

    // The open panel begins at 1024 - 320 = 704, so x = 100 is well outside it. No release
    // follows, which shows that the press alone closes it.
    input->press(100, 100);
    EXPECT_EQ(panel->state(), SidePanel::State::Closing) << "closes on the press, before the click";
    EXPECT_FALSE(stage->hasEventListener(rt::MouseEvent::MOUSE_DOWN));
    EXPECT_FALSE(stage->hasEventListener(rt::MouseEvent::CLICK));
    EXPECT_EQ(mg().listeners.size(), registered) << "the registry keeps no stale entry";
    // The listeners are gone as soon as closing begins, but the container needs this time to slide
    // back to 0.
    wait(400);
    EXPECT_FALSE(panel->shown());
    EXPECT_EQ(panel->container()->x(), 0);
}

TEST_F(SidePanelTest, OpeningAgainLeavesOneSetOfListeners) {
    const size_t registered = mg().listeners.size();
    auto panel = openPanel();
    // Showing a panel that is already open must not register a second pair; otherwise one
    // hidePanel() could leave two entries behind.
    panel->showPanel();
    EXPECT_EQ(mg().listeners.size(), registered + 2);
    panel->hidePanel();
    EXPECT_EQ(mg().listeners.size(), registered);
}

TEST_F(SidePanelTest, ContentSitsAtThePaddingOrCentred) {
    auto panel = openPanel(true);
    // The 200 wide content is centred in the 320 wide panel and moved by the 3 of the edge: 3 + 60
    // = 63. Without centring it stands at 20.
    EXPECT_EQ(panel->mc->x(), 3 + (320 - 200) / 2);
    EXPECT_EQ(panel->mc->y(), 60);
    // The mask ends 3 before the right edge and 5 above the bottom. Here its height is 748 - 60 -
    // 5 = 683.
    EXPECT_EQ(panel->mcMask->width(), 320 - panel->mcMask->x() - 3);
    EXPECT_EQ(panel->mcMask->height(), panel->bg->height() - 60 - 5);
    auto plain = openPanel(false);
    EXPECT_EQ(plain->mc->x(), 20);
}

TEST_F(SidePanelTest, AResizePutsAScrolledListBackToItsTop) {
    mg().mobile = true;
    auto panel = openPanel();
    // Stands in for a scrolled list. The old offset might not suit the new height, so updateSize()
    // is expected to return the content to 60, where it starts.
    panel->mc->setY(-300);
    stage->setSize(900, 700);
    panel->updateSize();
    EXPECT_EQ(panel->mc->y(), 60);
    EXPECT_EQ(panel->x(), 900);
    EXPECT_EQ(panel->bg->height(), 700 - 20);
}

// The panel is closed and its slide waited out before kill(), which then releases the content and
// empties the container.
TEST_F(SidePanelTest, KillTakesItApart) {
    auto panel = openPanel();
    panel->hidePanel();
    wait(400);
    panel->kill();
    EXPECT_FALSE(panel->mc);
    EXPECT_EQ(panel->container()->numChildren(), 0);
}

}  // namespace
}  // namespace shell::test
