/*
 * Exercises the Stage as the root of the display tree: it announces size and orientation changes
 * as events, takes pointer hits on its empty area, and keeps a focus that must lie within its own
 * tree. The fixture starts with an 800x600 stage and logs each resize or orientationChange event
 * with the size read from the stage at that moment.
 */
#include "runtime/display/Stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/events/Event.h"
#include "tests/runtime/TestShapes.h"

namespace rt {
namespace {

using test::box;
using test::container;

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* type : {Event::RESIZE, Stage::ORIENTATION_CHANGE})
            stage->addEventListener(type, [this](Event& e) {
                // The size is read while the event is being handled, so these strings also prove
                // that the stage is updated before it announces anything.
                heard.push_back(e.type() + " " + std::to_string(stage->stageWidth()) + "x" +
                                std::to_string(stage->stageHeight()));
            });
    }

    // Member initialisers run before SetUp, so the stage exists when the listeners are attached.
    std::shared_ptr<Stage> stage = Stage::create(800, 600);
    std::vector<std::string> heard;
};

TEST_F(StageTest, ResizeReportsTheNewSize) {
    stage->setSize(1024, 768);
    // Setting the same size again must stay silent. The third size is still wider than high, so it
    // brings a resize alone.
    stage->setSize(1024, 768);
    stage->setSize(1024, 700);
    EXPECT_EQ(heard, (std::vector<std::string>{"resize 1024x768", "resize 1024x700"}));
    EXPECT_EQ(stage->stageWidth(), 1024);
    EXPECT_EQ(stage->stageHeight(), 700);
}

TEST_F(StageTest, OrientationChangeFollowsASideSwap) {
    // The stage turns from wide to high here, which gives both events, resize first. At 601x900 it
    // stays high, so only resize follows; 900x601 turns it back.
    stage->setSize(600, 800);
    stage->setSize(601, 900);
    stage->setSize(900, 601);
    EXPECT_EQ(heard, (std::vector<std::string>{"resize 600x800", "orientationChange 600x800", "resize 601x900",
                                               "resize 900x601", "orientationChange 900x601"}));
}

TEST_F(StageTest, SetOrientationAnnouncesOnlyAChange) {
    stage->setOrientation(StageOrientation::RotatedLeft);
    stage->setOrientation(StageOrientation::RotatedLeft);
    EXPECT_EQ(stage->orientation(), StageOrientation::RotatedLeft);
    // The size in the log is still 800x600: setting the orientation directly neither swaps the
    // sides nor sends a resize.
    EXPECT_EQ(heard, (std::vector<std::string>{"orientationChange 800x600"}));
}

TEST_F(StageTest, ResizeChangesTheStagePicture) {
    uint64_t before = stage->renderVersion();
    stage->setSize(10, 10);
    EXPECT_GT(stage->renderVersion(), before);
    // The stage takes points anywhere inside it, so presses on empty space reach it.
    EXPECT_EQ(stage->pointerTargetAt({5, 5}), stage);
    // x = 15 lies beyond the new width of 10, so the hit area has shrunk along with the stage.
    EXPECT_EQ(stage->pointerTargetAt({15, 5}), nullptr);
    {
        Rectangle r = stage->localBounds();
        EXPECT_EQ(r, Rectangle(0, 0, 10, 10));
    }
}

TEST_F(StageTest, FocusTakesOnlyObjectsOnTheStage) {
    EXPECT_EQ(stage->focus(), nullptr);
    auto field = box(0, 0, 10, 10);
    stage->setFocus(field);  // not on the stage
    EXPECT_EQ(stage->focus(), nullptr);
    auto holder = container();
    stage->addChild(holder);
    holder->addChild(field);
    stage->setFocus(field);
    EXPECT_EQ(stage->focus(), field);
    auto stranger = box(0, 0, 1, 1);
    stage->setFocus(stranger);
    // A refused object leaves the current focus alone; it does not clear it. Passing null is the
    // way to clear it.
    EXPECT_EQ(stage->focus(), field);
    stage->setFocus(nullptr);
    EXPECT_EQ(stage->focus(), nullptr);
    stage->setFocus(stage);
    EXPECT_EQ(stage->focus(), stage);
}

TEST_F(StageTest, FocusGoesWhenTheFocusedObjectLeavesTheStage) {
    auto holder = container();
    auto field = box(0, 0, 10, 10);
    auto other = box(0, 0, 10, 10);
    stage->addChild(holder);
    holder->addChild(field);
    holder->addChild(other);
    stage->setFocus(field);
    // Removing a sibling must not disturb the focus; the check is whether the focused object
    // itself has left.
    holder->removeChild(other);
    EXPECT_EQ(stage->focus(), field);
    stage->removeChild(holder);  // takes field along
    EXPECT_EQ(stage->focus(), nullptr);
    // Coming back does not restore the focus; it has to be set again.
    stage->addChild(holder);
    EXPECT_EQ(stage->focus(), nullptr);

    stage->setFocus(field);
    {
        auto temporary = box(0, 0, 1, 1);
        stage->addChild(temporary);
        stage->setFocus(temporary);
        // The object leaves the stage and then loses its last test reference at the end of this
        // block, so the stage must not be left holding a stale focus.
        stage->removeChild(temporary);
    }
    EXPECT_EQ(stage->focus(), nullptr);
}

TEST_F(StageTest, EveryObjectOnItFindsIt) {
    auto holder = container();
    auto leaf = box(0, 0, 1, 1);
    // The leaf joins its holder before the holder joins the stage, so the lookup must work for a
    // subtree added as a whole.
    holder->addChild(leaf);
    stage->addChild(holder);
    EXPECT_EQ(leaf->stage(), stage);
    EXPECT_EQ(stage->stage(), stage);
    EXPECT_EQ(stage->parent(), nullptr);
}

}  // namespace
}  // namespace rt
