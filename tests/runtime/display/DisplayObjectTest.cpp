/*
 * Pins down how display objects behave, from transforms and coordinate conversion through bounds,
 * masks and hit tests to named properties and render versions. Small trees are built from the
 * `box` and `container` helpers, changed through the public setters, and read back through getters
 * that should agree with one another. Two parameterised suites feed tables of angles and of nested
 * transforms through one body each, while the hit test and version fixtures build a fresh tree per
 * test. Many tests go on changing the same objects after a first check, so later expectations
 * depend on the steps before them.
 */
#include "runtime/display/DisplayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"
#include "tests/runtime/TestShapes.h"

namespace rt {
namespace {

using test::box;
using test::container;

// Absolute tolerance for results that pass through sines, cosines or division. Where
// EXPECT_DOUBLE_EQ is used instead, the value must match to within a few units in the last place.
constexpr double kEps = 1e-9;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rotation property is in degrees while `Matrix::createBox` takes radians, so expected
// matrices go through this.
double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// A failure is reported at the lines in here, not at the caller, so use SCOPED_TRACE when calling
// it from a loop.
void expectRectNear(const Rectangle& r, double x, double y, double w, double h, double eps = kEps) {
    EXPECT_NEAR(r.x, x, eps);
    EXPECT_NEAR(r.y, y, eps);
    EXPECT_NEAR(r.width, w, eps);
    EXPECT_NEAR(r.height, h, eps);
}

// Leaves the translation out, so callers check x and y on their own. This matters when the wanted
// matrix comes from `concat`, which turns the translation as well, while `setRotation` leaves the
// position alone.
void expectLinearNear(const Matrix& m, const Matrix& want) {
    EXPECT_NEAR(m.a, want.a, kEps);
    EXPECT_NEAR(m.b, want.b, kEps);
    EXPECT_NEAR(m.c, want.c, kEps);
    EXPECT_NEAR(m.d, want.d, kEps);
}

// ---------------------------------------------------------------- transform

struct RotationCase {
    // Angle passed to `setRotation`, and below it the angle the getter must then report, both in
    // degrees.
    double set;
    double read;
};

class DisplayObjectRotationTest : public ::testing::TestWithParam<RotationCase> {};

// 180 and -180 stay as given; other angles land in (-180, 180), so 540 reads 180 and -540 reads -180.
TEST_P(DisplayObjectRotationTest, IsNormalisedAndDrivesTheMatrix) {
    auto o = box(0, 0, 10, 10);
    o->setRotation(GetParam().set);
    EXPECT_NEAR(o->rotation(), GetParam().read, kEps);
    // The wanted matrix uses the angle before normalising. Whole turns do not change sine or
    // cosine, so 190 and -170 must give the same axes.
    expectLinearNear(o->matrix(), Matrix::createBox(1, 1, rad(GetParam().set)));
}

// Whole turns are taken off or added: 190 - 360 = -170, 765 - 720 = 45, -359 + 360 = 1. A half
// turn keeps the sign it was given, which is why 540 and -540 are both listed.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayObjectRotationTest,
                         ::testing::Values(RotationCase{190, -170}, RotationCase{-190, 170}, RotationCase{540, 180},
                                           RotationCase{-540, -180}, RotationCase{360, 0}, RotationCase{180, 180},
                                           RotationCase{-180, -180}, RotationCase{765, 45}, RotationCase{-30, -30},
                                           RotationCase{-359, 1}));

// Scale applies along the object's own axes, so it does not matter whether the turn comes before
// or after it. At 90 degrees the x axis (2, 0) becomes (0, 2) and the y axis (0, 3) becomes (-3,
// 0), which are the a, b and c, d of the wanted matrix.
TEST(DisplayObjectTest, ScaleAndRotationCombineInEitherOrder) {
    auto first = box(0, 0, 10, 10);
    first->setScaleX(2);
    first->setScaleY(3);
    first->setRotation(90);
    auto second = box(0, 0, 10, 10);
    second->setRotation(90);
    second->setScaleX(2);
    second->setScaleY(3);
    for (const auto& o : {first, second}) {
        expectLinearNear(o->matrix(), Matrix(0, 2, -3, 0, 0, 0));
        EXPECT_DOUBLE_EQ(o->scaleX(), 2);
        EXPECT_DOUBLE_EQ(o->scaleY(), 3);
        EXPECT_DOUBLE_EQ(o->rotation(), 90);
    }
}

TEST(DisplayObjectTest, SetMatrixReadsBackScaleAndRotation) {
    auto o = box(0, 0, 10, 10);
    // The x axis is (3, 4), so scaleX is its length 5 and the rotation its angle, about 53.13
    // degrees. The y axis (-0.5, 2) is not at right angles to it and supplies scaleY alone.
    o->setMatrix({3, 4, -0.5, 2, 7, 8});
    EXPECT_DOUBLE_EQ(o->scaleX(), 5);
    EXPECT_DOUBLE_EQ(o->scaleY(), std::hypot(0.5, 2));
    EXPECT_NEAR(o->rotation(), std::atan2(4, 3) * 180 / std::numbers::pi, kEps);
    EXPECT_DOUBLE_EQ(o->x(), 7);
    EXPECT_DOUBLE_EQ(o->y(), 8);
    // A new scaleX stretches the x axis only and keeps its direction.
    o->setScaleX(10);
    // Going from length 5 to 10 doubles (3, 4) to (6, 8); c and d must come through untouched.
    expectLinearNear(o->matrix(), Matrix(6, 8, -0.5, 2, 0, 0));
    EXPECT_DOUBLE_EQ(o->x(), 7);
}

TEST(DisplayObjectTest, RotatingAShearedObjectKeepsTheShear) {
    Matrix shear(1, 0, 1, 1, 4, 5);  // x' = x + y
    auto o = box(0, 0, 10, 10);
    o->setMatrix(shear);
    // Rotation is read from the x axis, which this shear leaves at (1, 0), so the slanted y axis
    // does not count as a turn.
    EXPECT_DOUBLE_EQ(o->rotation(), 0);
    o->setRotation(30);
    // Both axes turn by 30 degrees: the same as the shear followed by a rotation.
    expectLinearNear(o->matrix(), shear.concat(Matrix::createBox(1, 1, rad(30))));
    EXPECT_DOUBLE_EQ(o->x(), 4);
    // Rotation is absolute: from 30 to -60 the axes turn by -90, and the result must equal the
    // original shear turned by -60. Going back to 0 then has to restore the shear itself, showing
    // that no skew is lost along the way.
    o->setRotation(-60);
    expectLinearNear(o->matrix(), shear.concat(Matrix::createBox(1, 1, rad(-60))));
    o->setRotation(0);
    expectLinearNear(o->matrix(), shear);
}

TEST(DisplayObjectTest, NonFiniteValuesAreIgnored) {
    auto o = box(0, 0, 10, 20);
    // Every property gets a value other than its default, so a setter that reset something instead
    // of ignoring the input would show up.
    o->setMatrix({2, 0.5, 0.25, 3, 10, 20});
    o->setAlpha(0.5);
    Matrix before = o->matrix();
    for (const char* name : {"x", "y", "scaleX", "scaleY", "rotation", "alpha", "width", "height"}) {
        SCOPED_TRACE(name);
        double was = *o->numberProperty(name);
        // The return value tells whether the name is known, not whether the value was taken, so
        // NaN still gives true.
        EXPECT_TRUE(o->setNumberProperty(name, kNaN));
        EXPECT_DOUBLE_EQ(*o->numberProperty(name), was);
    }
    // One bad entry rejects the whole matrix. The finite entries beside it must not be applied,
    // whether the bad one is in the linear part or the translation.
    o->setMatrix({kNaN, 0, 0, 1, 0, 0});
    o->setMatrix({1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0});
    EXPECT_EQ(o->matrix(), before);
    EXPECT_DOUBLE_EQ(o->alpha(), 0.5);
}

TEST(DisplayObjectTest, WidthAndHeightRescaleFromTheBounds) {
    // The (5, 5) offset must not count: width is the extent from 5 to 15, not the distance from
    // the origin. Setting 40 therefore gives scale 40 / 10 = 4, and height 10 gives 10 / 20 = 0.5.
    auto o = box(5, 5, 10, 20);
    EXPECT_DOUBLE_EQ(o->width(), 10);
    o->setWidth(40);
    EXPECT_DOUBLE_EQ(o->scaleX(), 4);
    EXPECT_DOUBLE_EQ(o->width(), 40);
    o->setNumberProperty("height", 10);
    EXPECT_DOUBLE_EQ(o->scaleY(), 0.5);
    EXPECT_DOUBLE_EQ(o->height(), 10);
    EXPECT_DOUBLE_EQ(o->width(), 40);
    // From scale 0 the local bounds give the scale.
    o->setScaleX(0);
    // The current width is 0 here, so scaling by wanted / current would divide by zero; 30 over
    // the local width 10 gives 3.
    o->setWidth(30);
    EXPECT_DOUBLE_EQ(o->scaleX(), 3);
}

// After 90 degrees the local height of 20 lies across the parent, so a width of 60 needs scaleY 60
// / 20 = 3, and a height of 5 needs scaleX 5 / 10 = 0.5. Changing the wrong axis would alter the
// other measure.
TEST(DisplayObjectTest, WidthAfterAQuarterTurnComesFromScaleY) {
    auto o = box(0, 0, 10, 20);
    o->setRotation(90);
    EXPECT_NEAR(o->width(), 20, kEps);
    EXPECT_NEAR(o->height(), 10, kEps);
    o->setWidth(60);
    EXPECT_NEAR(o->width(), 60, kEps);
    EXPECT_NEAR(o->height(), 10, kEps);
    EXPECT_NEAR(o->scaleY(), 3, kEps);
    o->setHeight(5);
    EXPECT_NEAR(o->height(), 5, kEps);
    EXPECT_NEAR(o->width(), 60, kEps);
    EXPECT_NEAR(o->scaleX(), 0.5, kEps);
    EXPECT_NEAR(o->rotation(), 90, kEps);
}

TEST(DisplayObjectTest, WidthOfARotatedBoxIsMetByItsNearerAxis) {
    auto o = box(0, 0, 10, 20);
    o->setRotation(30);
    // Across: 10 cos 30 from the x axis and 20 sin 30 = 10 from the y axis, which stays.
    o->setWidth(30);
    EXPECT_NEAR(o->width(), 30, kEps);
    // The y axis already covers 10 of the 30, leaving 20 for the x axis, which covers about 8.66
    // at scale 1. That makes scaleX about 2.31.
    EXPECT_NEAR(o->scaleX(), 20 / (10 * std::cos(rad(30))), kEps);
    EXPECT_DOUBLE_EQ(o->scaleY(), 1);
    EXPECT_NEAR(o->rotation(), 30, kEps);
    // Narrower than the y axis alone: the x axis goes to nothing.
    o->setWidth(4);
    EXPECT_DOUBLE_EQ(o->scaleX(), 0);
    // The request for 4 cannot be met, since the untouched y axis still spans 10; the width stops
    // there and scaleX does not turn negative.
    EXPECT_NEAR(o->width(), 10, kEps);
    // A mirrored axis stays mirrored.
    o->setScaleX(-1);
    // Starts from scaleX -1 and must reach about -2.31: the size of the scale is solved for and
    // its sign kept.
    o->setWidth(30);
    EXPECT_NEAR(o->width(), 30, kEps);
    EXPECT_LT(o->scaleX(), 0);
}

// With scaleY at 0 nothing spans the width any more, yet the turn must still pick the y axis as
// the one to grow. The local height of 20 then gives 60 / 20 = 3.
TEST(DisplayObjectTest, WidthFromZeroScaleAfterAQuarterTurn) {
    auto o = box(0, 0, 10, 20);
    o->setRotation(90);
    o->setScaleY(0);
    o->setWidth(60);
    EXPECT_NEAR(o->scaleY(), 3, kEps);
    EXPECT_NEAR(o->width(), 60, kEps);
}

// No scale can stretch an extent of 0 to 100, so the request is dropped and both scales stay at 1
// instead of becoming infinite or NaN.
TEST(DisplayObjectTest, WidthOfEmptyBoundsCannotBeSet) {
    auto empty = container();
    empty->setWidth(100);
    empty->setHeight(100);
    EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
    EXPECT_DOUBLE_EQ(empty->scaleY(), 1);
    EXPECT_DOUBLE_EQ(empty->width(), 0);
    EXPECT_DOUBLE_EQ(empty->height(), 0);
}

// ---------------------------------------------------------------- coordinates

// outer > middle > inner, each given a transform by the case.
struct NestCase {
    // Becomes the suffix of the test name, so it must be unique in the suite and use only letters
    // and digits, without spaces.
    const char* name;
    // Runs after the three are linked, and sets their transforms through the plain `DisplayObject`
    // interface.
    std::function<void(DisplayObject& outer, DisplayObject& middle, DisplayObject& inner)> place;
};

class DisplayObjectPointTest : public ::testing::TestWithParam<NestCase> {
protected:
    void SetUp() override {
        outer->addChild(middle);
        middle->addChild(inner);
        // Linking comes first, so the case places objects that already have their parents.
        GetParam().place(*outer, *middle, *inner);
    }
    std::shared_ptr<test::BoxContainer> outer = container();
    std::shared_ptr<test::BoxContainer> middle = container();
    std::shared_ptr<test::BoxContainer> inner = container();
};

TEST_P(DisplayObjectPointTest, LocalToGlobalAndBackRoundTrips) {
    for (Point p : {Point{0, 0}, Point{3, -7}, Point{-120.5, 44.25}}) {
        // With no stage in this tree, global means the space outside `outer`. The topmost object's
        // own matrix is therefore part of the conversion, as the stepwise product below shows.
        Point g = inner->localToGlobal(p);
        Point back = inner->globalToLocal(g);
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        // Step by step through the parents gives the same point.
        Point stepwise = outer->matrix().transformPoint(middle->matrix().transformPoint(inner->matrix().transformPoint(p)));
        EXPECT_NEAR(g.x, stepwise.x, 1e-9);
        EXPECT_NEAR(g.y, stepwise.y, 1e-9);
    }
}

// Each case must keep all three matrices invertible, or `globalToLocal` could not undo the trip. A
// negative scale is fine; a scale of 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayObjectPointTest,
    ::testing::Values(
        NestCase{"translations",
                 [](DisplayObject& o, DisplayObject& m, DisplayObject& i) {
                     o.setX(10);
                     m.setY(-20);
                     i.setX(3.5);
                 }},
        NestCase{"scales",
                 [](DisplayObject& o, DisplayObject& m, DisplayObject& i) {
                     o.setScaleX(2);
                     m.setScaleY(0.25);
                     i.setScaleX(-3);
                 }},
        NestCase{"rotations",
                 [](DisplayObject& o, DisplayObject& m, DisplayObject& i) {
                     o.setRotation(30);
                     m.setRotation(-75);
                     m.setX(40);
                     i.setRotation(170);
                 }},
        NestCase{"shears",
                 [](DisplayObject& o, DisplayObject& m, DisplayObject& i) {
                     o.setMatrix({1, 0, 0.5, 1, 5, 5});
                     m.setMatrix({1, -0.3, 0, 1, 0, 10});
                     i.setMatrix({2, 1, 1, 2, -4, 0});
                 }},
        NestCase{"mixed",
                 [](DisplayObject& o, DisplayObject& m, DisplayObject& i) {
                     o.setScaleX(1.5);
                     o.setRotation(45);
                     o.setX(100);
                     m.setMatrix({0.5, 0.2, -0.4, 1.1, 3, 9});
                     // Turns a matrix that already has skew, so this case also relies on
                     // `setRotation` keeping it.
                     m.setRotation(-120);
                     i.setScaleY(-2);
                     i.setRotation(10);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayObjectTest, LocalToGlobalMatchesHandComputedPoints) {
    auto parent = container();
    auto child = box(0, 0, 1, 1);
    parent->addChild(child);
    parent->setX(100);
    parent->setY(50);
    parent->setScaleX(2);
    parent->setScaleY(2);
    child->setX(10);
    child->setRotation(90);
    // (5, 0) turns to (0, 5), moves to (10, 5), scales to (20, 10), moves to (120, 60).
    Point g = child->localToGlobal({5, 0});
    EXPECT_NEAR(g.x, 120, kEps);
    EXPECT_NEAR(g.y, 60, kEps);
    // The inverse runs the same steps backwards: (120, 60) to (20, 10), (10, 5), (0, 5), then (5,
    // 0).
    Point l = child->globalToLocal({120, 60});
    EXPECT_NEAR(l.x, 5, kEps);
    EXPECT_NEAR(l.y, 0, kEps);

    // A shear x' = x + y over a child at (0, 10) scaled 2 across: (1, 1) -> (2, 11) -> (13, 11).
    parent->setMatrix({1, 0, 1, 1, 0, 0});
    // Clears the child's earlier turn and offset; the parent's old position and scale went when
    // its matrix was replaced.
    child->setRotation(0);
    child->setX(0);
    child->setY(10);
    child->setScaleX(2);
    g = child->localToGlobal({1, 1});
    EXPECT_NEAR(g.x, 13, kEps);
    EXPECT_NEAR(g.y, 11, kEps);
}

TEST(DisplayObjectTest, MousePositionIsInLocalCoordinatesOnStageOnly) {
    auto stage = Stage::create();
    auto o = box(0, 0, 10, 10);
    o->setX(10);
    o->setScaleX(2);
    // Set before the object joins the stage, so the position has to come from the stage and not
    // from an event sent to the object. On stage it reads (30 - 10) / 2 = 10 across, while y has
    // no offset or scale and stays 7.
    stage->setPointerPosition({30, 7});
    EXPECT_EQ(o->mouseX(), 0);
    stage->addChild(o);
    EXPECT_DOUBLE_EQ(o->mouseX(), 10);
    EXPECT_DOUBLE_EQ(o->mouseY(), 7);
}

TEST(DisplayObjectTest, StageAndRootFollowTheTree) {
    auto stage = Stage::create();
    auto top = container();
    auto leaf = box(0, 0, 1, 1);
    top->addChild(leaf);
    EXPECT_EQ(leaf->stage(), nullptr);
    // Off the stage, the root is the topmost ancestor. Once on it, the root stays the stage's
    // direct child and is never the stage itself, even for `top`.
    EXPECT_EQ(leaf->root(), top);
    stage->addChild(top);
    EXPECT_EQ(leaf->stage(), stage);
    EXPECT_EQ(leaf->root(), top);
    EXPECT_EQ(top->root(), top);
}

// ---------------------------------------------------------------- bounds

TEST(DisplayObjectTest, BoundsMapEachNestedPartOnItsOwn) {
    auto root = container();
    auto outer = container();
    auto inner = container();
    root->addChild(outer);
    outer->addChild(inner);
    inner->addChild(box(0, 0, 10, 10));
    // Boxing at each level would first give a 14.14 square in outer's space and then one of 20 by
    // 20 in root, twice the true size.
    outer->setRotation(45);
    inner->setRotation(-45);
    // The turns cancel: mapping the box itself gives it back, where boxing the box twice would grow it.
    expectRectNear(outer->getBounds(root.get()), 0, 0, 10, 10);
    expectRectNear(root->localBounds(), 0, 0, 10, 10);
    EXPECT_NEAR(outer->width(), 10, kEps);
    // In outer's own coordinates the box is turned by -45 degrees.
    double half = std::sqrt(50.0);
    // Turned by -45 degrees, the corners land at (0, 0), (7.07, -7.07), (14.14, 0) and (7.07,
    // 7.07), so the rect starts above the origin. Passing null below means the object's own
    // coordinates and must give the same.
    expectRectNear(outer->getBounds(outer.get()), 0, -half, 2 * half, 2 * half);
    expectRectNear(outer->getBounds(nullptr), 0, -half, 2 * half, 2 * half);
}

// The two objects are siblings, so the bounds go up to their shared parent and down again through
// the inverse of b's matrix: 50 maps to 15 and 60 to 20, a width of 5.
TEST(DisplayObjectTest, BoundsInAnotherObjectsSpace) {
    auto root = container();
    auto a = box(0, 0, 10, 10);
    auto b = box(0, 0, 1, 1);
    root->addChild(a);
    root->addChild(b);
    a->setX(50);
    b->setX(20);
    b->setScaleX(2);
    // a spans 50..60 across in root; b's x is (rootX - 20) / 2.
    expectRectNear(a->getBounds(b.get()), 15, 0, 5, 10);
    expectRectNear(a->getBounds(root.get()), 50, 0, 10, 10);
}

TEST(DisplayObjectTest, BoundsOfEmptyContainersAreEmpty) {
    auto root = container();
    auto empty = container();
    auto holdsEmpty = container();
    root->addChild(empty);
    root->addChild(holdsEmpty);
    holdsEmpty->addChild(container());
    // A position on an empty container must not turn its bounds into something that counts as
    // non-empty.
    empty->setX(30);
    EXPECT_TRUE(empty->getBounds(root.get()).isEmpty());
    EXPECT_TRUE(holdsEmpty->localBounds().isEmpty());
    EXPECT_TRUE(root->localBounds().isEmpty());
    // An empty child does not stretch its parent's bounds towards its position.
    auto far = container();
    far->setX(500);
    root->addChild(box(0, 0, 10, 10));
    root->addChild(far);
    expectRectNear(root->localBounds(), 0, 0, 10, 10);
}

TEST(DisplayObjectTest, AMaskClipsWhatShowsButNotTheObjectsOwnSize) {
    auto root = container();
    auto masked = container({0, 0, 100, 100});
    auto maskChild = box(20, 20, 30, 200);
    root->addChild(masked);
    masked->addChild(maskChild);
    masked->setMask(maskChild);
    // The mask's own extent below 100 adds nothing, as masks are not drawn.
    expectRectNear(masked->localBounds(), 0, 0, 100, 100);
    // `boundsIn` is the clipped view: the mask spans 20 to 50 across and 20 to 220 down, and
    // masked ends at 100, leaving 30 by 80. `localBounds`, `getBounds` and `height` report the
    // unclipped size instead.
    expectRectNear(masked->boundsIn(rt::Matrix()), 20, 20, 30, 80);
    EXPECT_DOUBLE_EQ(masked->height(), 100);
    masked->setX(5);
    expectRectNear(masked->getBounds(root.get()), 5, 0, 100, 100);
    // A parent sums up what its children show, so it takes the clipped rect, moved by x = 5 to
    // start at 25.
    expectRectNear(root->localBounds(), 25, 20, 30, 80);
    masked->setMask(nullptr);
    // Without the mask role the child is ordinary content again, and its lower edge at 20 + 200 =
    // 220 sets the height.
    expectRectNear(masked->localBounds(), 0, 0, 100, 220);
}

TEST(DisplayObjectTest, AMaskOffTheListActsAsASibling) {
    auto root = container();
    auto masked = box(0, 0, 100, 100);
    root->addChild(masked);
    masked->setX(50);
    auto mask = box(0, 0, 60, 60);  // in root's coordinates: 0..60, overlapping masked at 50..60
    masked->setMask(mask);
    // The overlap from 50 to 60 in root becomes 0 to 10 in masked's own coordinates, since masked
    // sits at x = 50.
    expectRectNear(masked->boundsIn(rt::Matrix()), 0, 0, 10, 60);
    expectRectNear(root->localBounds(), 50, 0, 10, 60);
    root->setScaleX(3);  // moving the shared parent moves both alike
    expectRectNear(masked->boundsIn(rt::Matrix()), 0, 0, 10, 60);
    // On the list, the mask is read where it is: here at masked's own place.
    auto holder = container();
    holder->addChild(mask);
    holder->setX(50);
    root->addChild(holder);
    // The mask now covers 50 to 110 in root through its holder, which is 0 to 60 for masked, so
    // the full 60 by 60 shows.
    expectRectNear(masked->boundsIn(rt::Matrix()), 0, 0, 60, 60);
}

// ---------------------------------------------------------------- hit tests

// Two 10 by 10 boxes in a container at (100, 100): one at its origin, one at (90, 90).
class DisplayObjectHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage->addChild(holder);
        holder->addChild(target);
        // Some tests reach this box as child 0, so it has to be added first. On stage it covers
        // 100 to 110 both ways, and the second covers 190 to 200.
        target->addChild(box(0, 0, 10, 10));
        target->addChild(box(90, 90, 10, 10));
        holder->setX(100);
        holder->setY(100);
    }
    // Takes stage coordinates. With `shape` false the bounds decide; with true the point must lie
    // on something drawn.
    bool hit(double x, double y, bool shape) const { return target->hitTestPoint(x, y, shape); }

    std::shared_ptr<Stage> stage = Stage::create();
    std::shared_ptr<test::BoxContainer> holder = container();
    std::shared_ptr<test::BoxContainer> target = container();
};

TEST_F(DisplayObjectHitTest, ShapeFlagTellsBoundsFromWhatIsDrawn) {
    struct Case {
        double x, y;
        bool byBounds, byShape;
    } cases[] = {
        {105, 105, true, true},   {195, 195, true, true},    {150, 150, true, false},
        {99, 105, false, false},  {201, 150, false, false},  {100, 100, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(hit(c.x, c.y, false), c.byBounds);
        EXPECT_EQ(hit(c.x, c.y, true), c.byShape);
    }
}

TEST_F(DisplayObjectHitTest, MaskLimitsBothKinds) {
    // Covers 100 to 105 on stage, so 102 is in both box and mask, while 107 is in the box but
    // outside the mask. The bounds mode must respect the mask too.
    auto mask = box(0, 0, 5, 5);
    target->addChild(mask);
    target->setMask(mask);
    EXPECT_TRUE(hit(102, 102, true));
    EXPECT_TRUE(hit(102, 102, false));
    EXPECT_FALSE(hit(107, 107, true));
    EXPECT_FALSE(hit(107, 107, false));
    EXPECT_FALSE(hit(195, 195, true));
    // An invisible mask still masks, and is itself not hit.
    mask->setVisible(false);
    EXPECT_TRUE(hit(102, 102, true));
    EXPECT_FALSE(hit(107, 107, true));
    EXPECT_FALSE(mask->hitTestPoint(102, 102, true));
    EXPECT_FALSE(mask->hitTestPoint(102, 102, false));
    // A mask squeezed to nothing admits nothing.
    mask->setScaleX(0);
    // The mask is now a line at x = 100, and even a point exactly on that line must miss.
    EXPECT_FALSE(hit(100, 102, true));
    EXPECT_FALSE(hit(150, 102, true));
}

TEST_F(DisplayObjectHitTest, AlphaZeroIsHitButInvisibleIsNot) {
    target->setAlpha(0);
    EXPECT_TRUE(hit(105, 105, true));
    EXPECT_TRUE(hit(105, 105, false));
    target->setVisible(false);
    EXPECT_FALSE(hit(105, 105, true));
    EXPECT_FALSE(hit(105, 105, false));
    target->setVisible(true);
    // Visibility is inherited for hit tests: hiding an ancestor hides the target, although its own
    // flag is true again.
    holder->setVisible(false);
    EXPECT_FALSE(hit(105, 105, true));
    EXPECT_FALSE(hit(105, 105, false));
    holder->setVisible(true);
    // An invisible child is not hit, the other one still is.
    target->getChildAt(0)->setVisible(false);
    EXPECT_FALSE(hit(105, 105, true));
    EXPECT_TRUE(hit(195, 195, true));
}

TEST_F(DisplayObjectHitTest, ZeroScaleCoversNothing) {
    target->setScaleX(0);
    EXPECT_FALSE(hit(100, 105, true));
    EXPECT_FALSE(hit(100, 105, false));
    // A matrix with a zero scale has no inverse, so a stage point cannot be brought into local
    // space. The answer must be a miss far away as well as on the collapsed line.
    EXPECT_FALSE(hit(300, 300, true));
    target->setScaleX(1);
    target->getChildAt(0)->setScaleY(0);
    // Lies within the flattened box's range across but not on it down, where ignoring the lost
    // axis would report a hit.
    EXPECT_FALSE(hit(103, 150, true));
}

TEST_F(DisplayObjectHitTest, HitTestObjectComparesStageBounds) {
    auto other = box(0, 0, 20, 20);
    stage->addChild(other);
    other->setX(190);
    other->setY(190);
    // The other box covers 190 to 210 and overlaps the target's bounds, which end at 200. Moved to
    // 205 it starts past them.
    EXPECT_TRUE(target->hitTestObject(*other));
    other->setX(205);
    EXPECT_FALSE(target->hitTestObject(*other));
}

// ---------------------------------------------------------------- masks

TEST(DisplayObjectTest, AMaskStopsBeingOneWhenItsOwnerGoes) {
    auto root = container();
    auto mask = box(0, 0, 50, 50);
    root->addChild(mask);
    {
        // The owner is never put on the display list, yet setting its mask already takes the mask
        // out of root's drawn content. The end of this block drops the only handle held here, and
        // the owner's destruction must release the mask.
        auto owner = box(0, 0, 10, 10);
        owner->setMask(mask);
        EXPECT_TRUE(mask->isMask());
        EXPECT_TRUE(root->localBounds().isEmpty());
    }
    EXPECT_FALSE(mask->isMask());
    expectRectNear(root->localBounds(), 0, 0, 50, 50);
}

TEST(DisplayObjectTest, MasksThatWouldLoopAreRefused) {
    auto parent = container();
    auto child = container({0, 0, 10, 10});
    parent->addChild(child);
    // An object may not be masked by itself or by an ancestor. A refusal is silent, so it shows
    // only as a mask that is still null.
    child->setMask(child);
    child->setMask(parent);
    EXPECT_EQ(child->mask(), nullptr);

    auto a = box(0, 0, 10, 10);
    auto b = box(0, 0, 10, 10);
    auto c = box(0, 0, 10, 10);
    a->setMask(b);
    b->setMask(c);
    // This would close the ring a, b, c, a, so the check has to follow the chain of masks beyond
    // the direct one. The links made earlier stay.
    c->setMask(a);
    EXPECT_EQ(c->mask(), nullptr);
    EXPECT_EQ(a->mask(), b);
    // A parent masked by its child is fine.
    parent->setMask(child);
    EXPECT_EQ(parent->mask(), child);
    // The child is the parent's only content, and as a mask it is not drawn, so nothing is left to
    // measure.
    EXPECT_TRUE(parent->localBounds().isEmpty());
}

// ---------------------------------------------------------------- fields and properties

TEST(DisplayObjectTest, ExtraFieldsHoldAnyValue) {
    auto o = box(0, 0, 1, 1);
    EXPECT_FALSE(o->hasField("score"));
    EXPECT_TRUE(o->field("score").isUndefined());
    o->setField("score", 3);
    o->setField("label", "hi");
    // A stored null is still a field: `hasField` is true for it, whereas a name that was never set
    // reads as undefined.
    o->setField("nothing", Value::null());
    EXPECT_TRUE(o->hasField("nothing"));
    EXPECT_EQ(o->field("score").toNumber(), 3);
    EXPECT_EQ(o->field("label").toString(), "hi");
    o->setField("score", 4);
    EXPECT_EQ(o->field("score").toNumber(), 4);
    EXPECT_EQ(o->fields().size(), 3u);
    o->deleteField("score");
    // Deleting an unknown name is a harmless no-op, so two of the three fields remain.
    o->deleteField("never");
    EXPECT_FALSE(o->hasField("score"));
    EXPECT_EQ(o->fields().size(), 2u);
}

TEST(DisplayObjectTest, NumberPropertiesByName) {
    auto o = box(0, 0, 10, 20);
    // The cases share one object, and each value is read straight after it is written. That is why
    // scaleX may later overwrite the scale that width produced. Reading through both the getter
    // and the name shows they reach the same property.
    struct Case {
        const char* name;
        double value;
        std::function<double(const DisplayObject&)> read;
    } cases[] = {
        {"x", 12, [](const DisplayObject& d) { return d.x(); }},
        {"y", -3, [](const DisplayObject& d) { return d.y(); }},
        {"width", 50, [](const DisplayObject& d) { return d.width(); }},
        {"height", 7, [](const DisplayObject& d) { return d.height(); }},
        {"scaleX", 2, [](const DisplayObject& d) { return d.scaleX(); }},
        {"scaleY", 0.5, [](const DisplayObject& d) { return d.scaleY(); }},
        {"rotation", 30, [](const DisplayObject& d) { return d.rotation(); }},
        {"alpha", 0.25, [](const DisplayObject& d) { return d.alpha(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(o->setNumberProperty(c.name, c.value));
        EXPECT_NEAR(c.read(*o), c.value, 1e-9);
        EXPECT_NEAR(*o->numberProperty(c.name), c.value, 1e-9);
    }

    o->setField("speed", 5);
    o->setField("title", "five");
    // Names that are not built in fall back to the extra fields, but only those holding a number;
    // a string or a missing name gives no value.
    EXPECT_EQ(o->numberProperty("speed"), 5);
    EXPECT_EQ(o->numberProperty("title"), std::nullopt);
    EXPECT_EQ(o->numberProperty("missing"), std::nullopt);
    EXPECT_TRUE(o->setNumberProperty("speed", 6));
    EXPECT_EQ(o->field("speed").toNumber(), 6);
    // Writing follows the same rule as reading: it may replace a number, but it neither changes a
    // string field's type nor creates a new field.
    EXPECT_FALSE(o->setNumberProperty("title", 1));
    EXPECT_FALSE(o->setNumberProperty("missing", 1));
    EXPECT_TRUE(o->field("title").isString());
    EXPECT_FALSE(o->hasField("missing"));
    EXPECT_FALSE(o->setNumberProperty("X", 1));  // names are case-sensitive
}

// ---------------------------------------------------------------- render versions

// root > parent > child, and a sibling of parent.
class DisplayObjectVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root->addChild(parent);
        root->addChild(sibling);
        parent->addChild(child);
    }
    // All four are the same type, so `now` must list them in exactly this order; a swap would
    // still compile and compare the wrong objects.
    struct Versions {
        uint64_t root, parent, child, sibling;
    };
    Versions now() const {
        return {root->renderVersion(), parent->renderVersion(), child->renderVersion(), sibling->renderVersion()};
    }

    std::shared_ptr<test::BoxContainer> root = container();
    std::shared_ptr<test::BoxContainer> parent = container();
    std::shared_ptr<test::Box> child = box(0, 0, 10, 10);
    std::shared_ptr<test::Box> sibling = box(0, 0, 10, 10);
};

TEST_F(DisplayObjectVersionTest, ContentChangesBumpTheObjectAndAllAncestors) {
    Versions before = now();
    child->setRect({0, 0, 20, 20});
    Versions after = now();
    EXPECT_GT(after.child, before.child);
    EXPECT_GT(after.parent, before.parent);
    EXPECT_GT(after.root, before.root);
    EXPECT_EQ(after.sibling, before.sibling);
}

// Moving, fading or hiding the child leaves its own content as it was, so its version stays. What
// the ancestors show does change, so theirs must rise.
TEST_F(DisplayObjectVersionTest, PlacementChangesBumpTheParentsOnly) {
    // Each value differs from the child's current one, so every step is a real change. The last
    // runs while the child is already invisible and must still bump the ancestors.
    const std::function<void()> changes[] = {
        [&] { child->setX(5); },           [&] { child->setRotation(10); },  [&] { child->setScaleY(2); },
        [&] { child->setAlpha(0.5); },     [&] { child->setVisible(false); },
        [&] { child->setMatrix({1, 0, 0.2, 1, 0, 0}); },
    };
    for (const auto& change : changes) {
        Versions before = now();
        change();
        Versions after = now();
        EXPECT_EQ(after.child, before.child);
        EXPECT_GT(after.parent, before.parent);
        EXPECT_GT(after.root, before.root);
        EXPECT_EQ(after.sibling, before.sibling);
    }
}

TEST_F(DisplayObjectVersionTest, ChildListChangesBumpTheContainer) {
    // Order matters: the swap needs the second child added by the first step, and the removal then
    // takes one of the two.
    const std::function<void()> changes[] = {
        [&] { parent->addChild(box(0, 0, 1, 1)); },
        [&] { parent->swapChildrenAt(0, 1); },
        [&] { parent->removeChildAt(0); },
    };
    for (const auto& change : changes) {
        Versions before = now();
        change();
        EXPECT_GT(now().parent, before.parent);
        EXPECT_GT(now().root, before.root);
        EXPECT_EQ(now().sibling, before.sibling);
    }
}

TEST_F(DisplayObjectVersionTest, MaskChangesBumpTheMaskedObject) {
    // For a masked object the mask's placement counts as well as its content, since both decide
    // what is shown. The bump has to cross from the mask to the sibling, which is not one of its
    // ancestors.
    sibling->setMask(child);  // the mask lives under another branch
    const std::function<void()> changes[] = {
        [&] { child->setRect({0, 0, 5, 5}); },
        [&] { child->setX(3); },
        [&] { child->setVisible(false); },
    };
    for (const auto& change : changes) {
        uint64_t before = sibling->renderVersion();
        change();
        EXPECT_GT(sibling->renderVersion(), before);
    }
    // The content of the mask's parent is not part of the mask.
    uint64_t before = sibling->renderVersion();
    parent->setRect({0, 0, 1, 1});
    EXPECT_EQ(sibling->renderVersion(), before);
    before = sibling->renderVersion();
    sibling->setMask(nullptr);
    EXPECT_GT(sibling->renderVersion(), before);
}

TEST_F(DisplayObjectVersionTest, AMaskThatBecomesAnAncestorEndsTheBump) {
    auto mask = container();
    child->setMask(mask);
    // The mask had no parent or children when it was set, so it was accepted then; the loop only
    // arises from this later add.
    mask->addChild(root);  // now the mask holds its own owner
    Versions before = now();
    uint64_t maskBefore = mask->renderVersion();
    // The bump climbs from child through parent and root to the mask, which would pass it on to
    // the object it masks, the child again. It has to stop there, with every object on the way
    // bumped; otherwise this call would not return.
    child->setRect({0, 0, 5, 5});
    Versions after = now();
    EXPECT_GT(after.child, before.child);
    EXPECT_GT(after.parent, before.parent);
    EXPECT_GT(after.root, before.root);
    EXPECT_GT(mask->renderVersion(), maskBefore);
    child->setMask(nullptr);  // the mask holding its owner is an ownership cycle
}

}  // namespace
}  // namespace rt
