/*
 * Checks the order of a container's child list and the errors for bad arguments, the events sent
 * as children move or reach and leave the stage, and the object that takes the pointer at a point.
 * Lists, stage events and pointer hits have a fixture each. The list tests read the order back as
 * a string of names; the stage tests compare a shared log, some with handlers that change the tree
 * while an event is still going round it; the pointer tests probe coordinates worked out from
 * nested boxes.
 */
#include "runtime/display/DisplayObjectContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/values/Errors.h"
#include "runtime/events/Event.h"
#include "runtime/display/Stage.h"
#include "tests/runtime/TestShapes.h"

namespace rt {
namespace {

using test::box;
using test::container;
using test::EventLog;

std::shared_ptr<DisplayObject> named(const std::string& name) {
    auto o = box(0, 0, 10, 10);
    o->setName(name);
    return o;
}

// Joins the child names from index 0 up, so children a, b, c read as abc. Higher indexes lie on
// top.
std::string order(const DisplayObjectContainer& c) {
    std::string s;
    for (const auto& child : c.children()) s += child->name();
    return s;
}

// A container holding children named "a", "b", "c" in that order.
class DisplayObjectContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"a", "b", "c"}) parent->addChild(named(n));
    }
    // Looked up at the time of the call: it finds the child wherever it has moved within parent,
    // and gives null once it has left.
    std::shared_ptr<DisplayObject> child(const char* n) { return parent->getChildByName(n); }

    std::shared_ptr<test::BoxContainer> parent = container();
};

// An index may run from 0 to the number of children, 3 here; 3 itself appends.
struct AddAtCase {
    int index;
    const char* expected;
};

class DisplayObjectContainerAddAtTest : public DisplayObjectContainerTest, public ::testing::WithParamInterface<AddAtCase> {};

TEST_P(DisplayObjectContainerAddAtTest, InsertsANewChildAtTheIndex) {
    auto n = named("n");
    parent->addChildAt(n, GetParam().index);
    EXPECT_EQ(order(*parent), GetParam().expected);
    EXPECT_EQ(n->parent(), parent);
    EXPECT_EQ(parent->getChildIndex(*n), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayObjectContainerAddAtTest,
                         ::testing::Values(AddAtCase{0, "nabc"}, AddAtCase{1, "anbc"}, AddAtCase{3, "abcn"}));

// 4 is one more than the number of children. The order and the parent are checked after the
// throws, since a refused call must not leave the child half attached.
TEST_F(DisplayObjectContainerTest, AddChildAtOutsideTheRangeThrowsAndChangesNothing) {
    auto n = named("n");
    EXPECT_THROW(parent->addChildAt(n, -1), RangeError);
    EXPECT_THROW(parent->addChildAt(n, 4), RangeError);
    EXPECT_EQ(n->parent(), nullptr);
    // An existing child is held to the same range.
    EXPECT_THROW(parent->addChildAt(child("a"), 4), RangeError);
    EXPECT_THROW(parent->addChildAt(child("a"), -1), RangeError);
    EXPECT_EQ(order(*parent), "abc");
}

TEST_F(DisplayObjectContainerTest, AddingAnExistingChildMovesItWithoutEvents) {
    // Moving within one container is neither a removal nor an addition, so the log must stay empty
    // through all three moves.
    EventLog log;
    log.listen(*child("a"), {Event::ADDED, Event::REMOVED});
    parent->addChild(child("a"));
    EXPECT_EQ(order(*parent), "bca");
    parent->addChildAt(child("a"), 0);
    EXPECT_EQ(order(*parent), "abc");
    // numChildren is one past the end, which for a child already here means the top.
    parent->addChildAt(child("a"), 3);
    EXPECT_EQ(order(*parent), "bca");
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(DisplayObjectContainerTest, AddingAChildOfAnotherContainerTakesItFromThere) {
    auto other = container();
    other->setName("other");
    parent->setName("parent");
    auto b = child("b");
    EventLog log;
    // An entry names the object that heard the event, not the one it is about: b's removal reaches
    // parent and is logged there as removed:parent.
    log.listen(*b, {Event::ADDED, Event::REMOVED});
    log.listen(*other, {Event::ADDED});
    log.listen(*parent, {Event::REMOVED});
    other->addChild(b);
    EXPECT_EQ(order(*parent), "ac");
    EXPECT_EQ(b->parent(), other);
    EXPECT_EQ(other->numChildren(), 1);
    // Both events bubble: the old parent hears "removed" before the new one hears "added".
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removed:b", "removed:parent", "added:b", "added:other"}));
}

TEST_F(DisplayObjectContainerTest, AddingItselfOrAnAncestorThrowsArgumentError) {
    auto inner = container();
    auto innermost = container();
    parent->addChild(inner);
    inner->addChild(innermost);
    // The four calls from here would close a loop of parents, from the direct case to an ancestor
    // two levels up; the null child after them is refused with the same error.
    EXPECT_THROW(parent->addChild(parent), ArgumentError);
    EXPECT_THROW(inner->addChild(parent), ArgumentError);
    EXPECT_THROW(innermost->addChildAt(parent, 0), ArgumentError);
    EXPECT_THROW(innermost->addChild(inner), ArgumentError);
    EXPECT_THROW(parent->addChild(nullptr), ArgumentError);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(inner->parent(), parent);
    EXPECT_EQ(innermost->parent(), inner);
}

TEST_F(DisplayObjectContainerTest, AStageCannotBecomeAChild) {
    auto stage = Stage::create();
    auto c = container();
    EXPECT_THROW(c->addChild(stage), ArgumentError);
    EXPECT_EQ(stage->parent(), nullptr);
}

TEST_F(DisplayObjectContainerTest, SetChildIndexMovesWithinTheRange) {
    parent->setChildIndex(child("a"), 2);
    EXPECT_EQ(order(*parent), "bca");
    parent->setChildIndex(child("c"), 0);
    EXPECT_EQ(order(*parent), "cba");
    // Here 3 is out of range, though addChildAt() takes it: the last index is numChildren - 1.
    EXPECT_THROW(parent->setChildIndex(child("a"), 3), RangeError);
    EXPECT_THROW(parent->setChildIndex(child("a"), -1), RangeError);
    EXPECT_THROW(parent->setChildIndex(named("x"), 0), ArgumentError);
    EXPECT_EQ(order(*parent), "cba");
}

TEST_F(DisplayObjectContainerTest, RemovingANonChildThrows) {
    auto stranger = named("x");
    auto elsewhere = container();
    // The stranger gets a parent of its own, so that a refused removal can be seen to leave that
    // link alone.
    elsewhere->addChild(stranger);
    EXPECT_THROW(parent->removeChild(stranger), ArgumentError);
    EXPECT_THROW(parent->removeChild(nullptr), ArgumentError);
    EXPECT_THROW(parent->removeChildAt(3), RangeError);
    EXPECT_THROW(parent->getChildAt(-1), RangeError);
    EXPECT_THROW(parent->getChildIndex(*stranger), ArgumentError);
    EXPECT_EQ(stranger->parent(), elsewhere);
    EXPECT_EQ(order(*parent), "abc");

    auto removed = parent->removeChildAt(1);
    EXPECT_EQ(removed->name(), "b");
    EXPECT_EQ(removed->parent(), nullptr);
    EXPECT_EQ(order(*parent), "ac");
}

// Both ends are inclusive, and an end of -1 means the last child: {1, -1} on abc removes b and c
// and leaves a.
struct RemoveRangeCase {
    int begin;
    int end;
    const char* left;  // nullptr: RangeError
};

class DisplayObjectContainerRemoveChildrenTest : public DisplayObjectContainerTest,
                                             public ::testing::WithParamInterface<RemoveRangeCase> {};

TEST_P(DisplayObjectContainerRemoveChildrenTest, RemovesTheInclusiveRange) {
    const auto& p = GetParam();
    auto before = parent->children();
    if (!p.left) {
        EXPECT_THROW(parent->removeChildren(p.begin, p.end), RangeError);
        EXPECT_EQ(order(*parent), "abc");
        return;
    }
    parent->removeChildren(p.begin, p.end);
    EXPECT_EQ(order(*parent), p.left);
    // A child must have this parent exactly when its name is still in the order; that covers both
    // the removed and the kept ones.
    for (const auto& c : before) EXPECT_EQ(c->parent() == parent, order(*parent).find(c->name()) != std::string::npos);
}

// -1 is special only as an end, so {-1, 1} is refused. {2, 1} runs backwards, {0, 3} ends past the
// last child, and {3, -1} begins past it.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayObjectContainerRemoveChildrenTest,
                         ::testing::Values(RemoveRangeCase{0, -1, ""}, RemoveRangeCase{1, -1, "a"},
                                           RemoveRangeCase{0, 0, "bc"}, RemoveRangeCase{1, 1, "ac"},
                                           RemoveRangeCase{0, 1, "c"}, RemoveRangeCase{2, 2, "ab"},
                                           RemoveRangeCase{-1, 1, nullptr}, RemoveRangeCase{2, 1, nullptr},
                                           RemoveRangeCase{0, 3, nullptr}, RemoveRangeCase{3, -1, nullptr}));

TEST_F(DisplayObjectContainerTest, RemoveChildrenOfAnEmptyContainerIsQuiet) {
    auto c = container();
    EXPECT_NO_THROW(c->removeChildren());
    EXPECT_EQ(c->numChildren(), 0);
}

TEST_F(DisplayObjectContainerTest, SwapChildrenExchangesPlaces) {
    parent->swapChildren(child("a"), child("c"));
    EXPECT_EQ(order(*parent), "cba");
    parent->swapChildrenAt(0, 1);
    EXPECT_EQ(order(*parent), "bca");
    parent->swapChildrenAt(2, 2);
    EXPECT_EQ(order(*parent), "bca");
    EXPECT_THROW(parent->swapChildrenAt(0, 3), RangeError);
    EXPECT_THROW(parent->swapChildren(child("a"), named("x")), ArgumentError);
    EXPECT_EQ(order(*parent), "bca");
}

TEST_F(DisplayObjectContainerTest, GetChildByNameFindsTheFirstOfThatName) {
    auto second = named("b");
    parent->addChild(second);
    EXPECT_EQ(parent->getChildByName("b"), parent->getChildAt(1));
    EXPECT_NE(parent->getChildByName("b"), second);
    EXPECT_EQ(parent->getChildByName("zz"), nullptr);
    EXPECT_EQ(parent->getChildByName(""), nullptr);
}

TEST_F(DisplayObjectContainerTest, ContainsItselfAndDescendantsOnly) {
    auto inner = container();
    auto deep = named("deep");
    parent->addChild(inner);
    inner->addChild(deep);
    EXPECT_TRUE(parent->contains(parent.get()));
    EXPECT_TRUE(parent->contains(deep.get()));
    EXPECT_TRUE(parent->contains(child("a").get()));
    EXPECT_FALSE(inner->contains(parent.get()));
    EXPECT_FALSE(inner->contains(child("a").get()));
    EXPECT_FALSE(parent->contains(nullptr));
}

TEST_F(DisplayObjectContainerTest, DestroyedContainerLeavesItsChildrenParentless) {
    auto kept = named("kept");
    {
        auto c = container();
        // kept is also held by the test, so it outlives the container. Its parent must then read
        // as null, and it must be free to join another container.
        c->addChild(kept);
    }
    EXPECT_EQ(kept->parent(), nullptr);
    auto other = container();
    other->addChild(kept);
    EXPECT_EQ(kept->parent(), other);
}

// A tree root > (mid > leaf), with every object logging stage events.
class DisplayObjectContainerStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->setName("root");
        mid->setName("mid");
        leaf->setName("leaf");
        sibling->setName("sibling");
        root->addChild(mid);
        mid->addChild(leaf);
        mid->addChild(sibling);
        // The tree is built first. Only the two stage events are logged here, so added and removed
        // do not show up in the expected lists.
        for (DisplayObject* o : std::vector<DisplayObject*>{root.get(), mid.get(), leaf.get(), sibling.get()})
            log.listen(*o, {Event::ADDED_TO_STAGE, Event::REMOVED_FROM_STAGE});
    }

    std::shared_ptr<Stage> stage = Stage::create();
    std::shared_ptr<test::BoxContainer> root = container();
    std::shared_ptr<test::BoxContainer> mid = container();
    std::shared_ptr<DisplayObject> leaf = named("leaf");
    std::shared_ptr<DisplayObject> sibling = named("sibling");
    EventLog log;
};

TEST_F(DisplayObjectContainerStageTest, ReachTheWholeSubtreeParentsFirst) {
    stage->addChild(root);
    // Leaf and sibling follow in list order after their parent. Removal goes through the tree in
    // the same direction, not from the leaves up.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"addedToStage:root", "addedToStage:mid", "addedToStage:leaf",
                                                     "addedToStage:sibling"}));
    EXPECT_EQ(leaf->stage(), stage);
    log.entries.clear();
    stage->removeChild(root);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removedFromStage:root", "removedFromStage:mid",
                                                     "removedFromStage:leaf", "removedFromStage:sibling"}));
    EXPECT_EQ(leaf->stage(), nullptr);
}

TEST_F(DisplayObjectContainerStageTest, StayQuietOffTheStage) {
    auto extra = named("extra");
    log.listen(*extra, {Event::ADDED_TO_STAGE, Event::REMOVED_FROM_STAGE});
    mid->addChild(extra);
    mid->removeChild(leaf);
    root->removeChild(mid);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(DisplayObjectContainerStageTest, AChildAddedUnderAStagedContainerHearsOnlyItsOwn) {
    stage->addChild(root);
    log.entries.clear();
    auto extra = named("extra");
    log.listen(*extra, {Event::ADDED_TO_STAGE, Event::ADDED});
    mid->addChild(extra);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"added:extra", "addedToStage:extra"}));
    log.entries.clear();
    // Moving a staged child between staged containers takes it off and puts it back.
    root->addChild(leaf);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"removedFromStage:leaf", "addedToStage:leaf"}));
}

TEST_F(DisplayObjectContainerStageTest, AHandlerThatRemovesALaterChildKeepsItFromHearingAddedToStage) {
    // mid hears the event before its children do, so sibling is gone while the rest of the subtree
    // is still waiting.
    mid->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { mid->removeChild(sibling); });
    stage->addChild(root);
    EXPECT_EQ(sibling->parent(), nullptr);
    // sibling leaves before its turn comes, so it never hears that it is on the stage.
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "addedToStage:sibling"), 0);
    // The removal must not cost leaf its turn: it is still told, and last.
    EXPECT_EQ(log.entries.back(), "addedToStage:leaf");
}

TEST_F(DisplayObjectContainerStageTest, AHandlerThatTakesTheTreeOffTheStageStopsTheRest) {
    root->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { stage->removeChild(root); });
    stage->addChild(root);
    EXPECT_EQ(root->stage(), nullptr);
    // Every object ends off the stage, and none hears addedToStage after its removedFromStage.
    for (const char* n : {"mid", "leaf", "sibling"}) {
        auto added = std::find(log.entries.begin(), log.entries.end(), std::string("addedToStage:") + n);
        auto removed = std::find(log.entries.begin(), log.entries.end(), std::string("removedFromStage:") + n);
        // Hearing neither event, or only one, passes; the failure is an added entry that comes
        // after the removed one.
        EXPECT_FALSE(added != log.entries.end() && removed != log.entries.end() && added > removed) << n;
    }
}

TEST_F(DisplayObjectContainerStageTest, AHandlerThatAddsAChildGivesItOneAddedToStage) {
    auto extra = named("extra");
    log.listen(*extra, {Event::ADDED_TO_STAGE});
    // mid is on the stage by now, so adding extra is enough for it to be told, and the event still
    // has to go down to mid's children, extra among them. It must not be told a second time.
    mid->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { mid->addChild(extra); });
    stage->addChild(root);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "addedToStage:extra"), 1);
    EXPECT_EQ(extra->stage(), stage);
}

TEST_F(DisplayObjectContainerStageTest, AHandlerThatRemovesAChildDuringRemovalGivesItOneRemovedFromStage) {
    stage->addChild(root);
    log.entries.clear();
    mid->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event&) {
        // This runs while the tree is already being taken off the stage, so leaf could be told by
        // both removals. The parent test keeps a repeated call from removing a child that is gone,
        // which throws ArgumentError.
        if (leaf->parent()) mid->removeChild(leaf);
    });
    stage->removeChild(root);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "removedFromStage:leaf"), 1);
    // sibling, behind leaf in the list, must not be skipped when the list gets shorter.
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "removedFromStage:sibling"), 1);
    EXPECT_EQ(leaf->parent(), nullptr);
    EXPECT_EQ(root->stage(), nullptr);
}

// ---------------------------------------------------------------- pointer targets

// A stage-sized container with a sprite-like child holding a shape, all over the same square.
class DisplayObjectContainerPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        top->addChild(sprite);
        sprite->addChild(shape);
        // Moves the shape's 20 x 20 square to 10 to 30 on both axes in top's coordinates.
        sprite->setX(10);
        sprite->setY(10);
    }
    std::shared_ptr<DisplayObject> at(double x, double y) { return top->pointerTargetAt({x, y}); }

    // top has a picture of its own, so it can be hit where no child is; sprite has none and is hit
    // through its children.
    std::shared_ptr<test::BoxContainer> top = container({0, 0, 100, 100});
    std::shared_ptr<test::BoxContainer> sprite = container();
    std::shared_ptr<test::Box> shape = box(0, 0, 20, 20);
};

TEST_F(DisplayObjectContainerPointerTest, AShapeGivesItsHitToItsContainer) {
    EXPECT_EQ(at(15, 15), sprite);
    EXPECT_EQ(at(50, 50), top);  // the container's own content
    EXPECT_EQ(at(150, 50), nullptr);
}

TEST_F(DisplayObjectContainerPointerTest, MouseEnabledFalseIsTransparent) {
    sprite->setMouseEnabled(false);
    EXPECT_EQ(at(15, 15), top);
    auto field = std::make_shared<test::InteractiveBox>(Rectangle{0, 0, 5, 5});
    sprite->addChild(field);
    // An interactive child of a disabled container still takes the pointer itself.
    EXPECT_EQ(at(12, 12), field);
    // With both field and sprite off, the hit goes up to top; with top off as well nobody is left,
    // so the result is null.
    field->setMouseEnabled(false);
    EXPECT_EQ(at(12, 12), top);
    top->setMouseEnabled(false);
    EXPECT_EQ(at(12, 12), nullptr);
}

TEST_F(DisplayObjectContainerPointerTest, MouseChildrenFalseMakesTheContainerTheTarget) {
    // inner covers 10 to 15 in top's coordinates. After setMouseChildren(false) its area and the
    // shape's, tried at (12, 12) and (25, 25), both count for sprite.
    auto inner = container({0, 0, 5, 5});
    sprite->addChild(inner);
    EXPECT_EQ(at(12, 12), inner);
    sprite->setMouseChildren(false);
    EXPECT_EQ(at(12, 12), sprite);
    EXPECT_EQ(at(25, 25), sprite);
    EXPECT_EQ(at(35, 35), top);  // outside the sprite's picture
    sprite->setMouseEnabled(false);
    EXPECT_EQ(at(12, 12), top);
}

TEST_F(DisplayObjectContainerPointerTest, TheTopmostChildWins) {
    auto over = container({0, 0, 20, 20});
    top->addChild(over);
    // over covers 15 to 35 and sprite's shape 10 to 30, so (20, 20) is in both and (12, 12) only
    // in sprite.
    over->setX(15);
    over->setY(15);
    EXPECT_EQ(at(20, 20), over);
    EXPECT_EQ(at(12, 12), sprite);
    top->swapChildren(over, sprite);
    EXPECT_EQ(at(20, 20), sprite);
}

TEST_F(DisplayObjectContainerPointerTest, InvisibleAndMaskedPartsTakeNothing) {
    shape->setVisible(false);
    EXPECT_EQ(at(15, 15), top);
    shape->setVisible(true);
    shape->setAlpha(0);
    EXPECT_EQ(at(15, 15), sprite);  // transparent still takes the pointer

    auto mask = box(0, 0, 5, 5);  // in the sprite's coordinates: stage (10..15)
    sprite->addChild(mask);
    // (18, 18) is on the shape but outside the mask, so the hit falls through to top.
    sprite->setMask(mask);
    EXPECT_EQ(at(12, 12), sprite);
    EXPECT_EQ(at(18, 18), top);
    mask->setVisible(false);  // an invisible mask still masks
    EXPECT_EQ(at(12, 12), sprite);
    EXPECT_EQ(at(18, 18), top);
}

TEST_F(DisplayObjectContainerPointerTest, AZeroScaledChildIsNeverHit) {
    // A zero scale squeezes sprite onto the line x = 10 and cannot be inverted to map a point back
    // into it. (10, 15) lies on that very line and still goes to top.
    sprite->setScaleX(0);
    EXPECT_EQ(at(10, 15), top);
    EXPECT_EQ(at(50, 15), top);
    sprite->setScaleX(1);
    // The same for the other axis and one level down: the shape collapses onto y = 10, where (15,
    // 10) is tried.
    shape->setScaleY(0);
    EXPECT_EQ(at(15, 10), top);
}

}  // namespace
}  // namespace rt
