/*
 * Feeds pointer, touch and key input through an InputInjector into the router of a small stage,
 * and compares what listeners hear, in order, with expected lists. Most pointer sequences are rows
 * of a table: run() turns each Action into an injector call and a RouteLog notes type and target
 * of each dispatch. The remaining tests cover what a list of names can't show, such as positions,
 * modifiers, timing and removal during a sequence. The Scheduler is shared by the whole process,
 * so the fixture resets it before each test.
 */
#include "runtime/input/InputRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/input/InputInjector.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/input/TouchEvent.h"

namespace rt {
namespace {

const std::vector<std::string> kMouseTypes = {
    MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP,  MouseEvent::MOUSE_MOVE, MouseEvent::CLICK,
    MouseEvent::DOUBLE_CLICK, MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OVER,
    MouseEvent::ROLL_OUT,   MouseEvent::RELEASE_OUTSIDE, MouseEvent::MOUSE_WHEEL};
const std::vector<std::string> kTouchTypes = {
    TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_MOVE,      TouchEvent::TOUCH_END,      TouchEvent::TOUCH_TAP,
    TouchEvent::TOUCH_OVER,  TouchEvent::TOUCH_OUT,       TouchEvent::TOUCH_ROLL_OVER, TouchEvent::TOUCH_ROLL_OUT};
// Mixes touch and mouse types so that one log shows how the two interleave, and leaves out moves
// and over/out to keep the lists short.
const std::vector<std::string> kPressTypes = {TouchEvent::TOUCH_BEGIN, TouchEvent::TOUCH_END, TouchEvent::TOUCH_TAP,
                                              MouseEvent::MOUSE_DOWN,  MouseEvent::MOUSE_UP,  MouseEvent::CLICK};

// Stage 400x300 holding "panel" (0,0 200x200, with content of its own) with the children "a" at
// (10,10) and "b" at (100,10), both 50x50, and "far" at (250,0) 100x100. The pointer starts on
// empty stage at kEmpty.
void fill(Graphics& g, double w, double h) {
    g.beginFill(0x808080);
    g.drawRect(0, 0, w, h);
    g.endFill();
}

// The panel sits at the stage's origin, so the positions of "a" and "b" inside it are stage
// positions as well: "a" covers x 10 to 60 and "b" x 100 to 150. The default member initialisers
// build the objects before the constructor body links them.
struct Scene {
    std::shared_ptr<Stage> stage = Stage::create(400, 300);
    std::shared_ptr<Sprite> panel = make("panel", 0, 0, 200, 200);
    std::shared_ptr<Sprite> a = make("a", 10, 10, 50, 50);
    std::shared_ptr<Sprite> b = make("b", 100, 10, 50, 50);
    std::shared_ptr<Sprite> far = make("far", 250, 0, 100, 100);

    Scene() {
        stage->setName("stage");
        stage->addChild(panel);
        panel->addChild(a);
        panel->addChild(b);
        stage->addChild(far);
    }
    static std::shared_ptr<Sprite> make(const char* name, double x, double y, double w, double h) {
        auto o = std::make_shared<Sprite>();
        fill(o->graphics(), w, h);
        o->setName(name);
        o->setX(x);
        o->setY(y);
        return o;
    }
};

// kA and kB each lie 10 pixels right of and below the corner of their sprite, so the local
// position is (10, 10) in both. kEmpty is outside both "panel" and "far".
const Point kA{20, 20};
const Point kB{110, 20};
const Point kEmpty{390, 290};

// Records "<type>@<target>" once per dispatch: capture on the stage hears everything aimed below it.
class RouteLog {
public:
    // The listeners hold a pointer to this log and are not removed, so the log must stay where it
    // is until the last input of the test.
    RouteLog(Stage& stage, const std::vector<std::string>& types) {
        for (const auto& type : types) {
            auto record = [this](Event& e) {
                // The name is read during the dispatch, so an entry stays valid even if the target
                // is removed or dropped later.
                auto target = e.targetAs<DisplayObject>();
                entries.push_back(e.type() + "@" + (target ? target->name() : "?"));
            };
            stage.addEventListener(type, record, true);
            // This listener exists for events aimed at the stage itself. Without the phase test,
            // an event that bubbles up from a child would be noted a second time here.
            stage.addEventListener(type, [record](Event& e) {
                if (e.eventPhase() == EventPhase::AtTarget) record(e);
            });
        }
    }
    std::vector<std::string> entries;
};

class InputRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        // Parks the pointer on the bare stage before a log exists. The lists below therefore start
        // with "mouseOut@stage" when the pointer first reaches an object.
        input.move(kEmpty.x, kEmpty.y);
    }

    // The scene must be declared before the injector, because members are initialised in this
    // order and the injector takes the scene's stage.
    Scene scene;
    InputInjector input{scene.stage};
};

// ---------------------------------------------------------------- the table of pointer sequences

struct Action {
    enum Kind { Press, Move, Release, Click, TouchBegin, TouchMove, TouchEnd } kind;
    // For mouse actions the id stays 0 and run() ignores it.
    Point at{};
    int64_t id = 0;
};

Action press(Point p) { return {Action::Press, p}; }
Action move(Point p) { return {Action::Move, p}; }
Action release(Point p) { return {Action::Release, p}; }
Action click(Point p) { return {Action::Click, p}; }
Action touchBegin(int64_t id, Point p) { return {Action::TouchBegin, p, id}; }
Action touchMove(int64_t id, Point p) { return {Action::TouchMove, p, id}; }
Action touchEnd(int64_t id, Point p) { return {Action::TouchEnd, p, id}; }

void run(InputInjector& input, const Action& act) {
    switch (act.kind) {
        case Action::Press: input.press(act.at.x, act.at.y); break;
        case Action::Move: input.move(act.at.x, act.at.y); break;
        case Action::Release: input.release(act.at.x, act.at.y); break;
        case Action::Click: input.click(act.at.x, act.at.y); break;
        case Action::TouchBegin: input.touchBegin(act.id, act.at.x, act.at.y); break;
        case Action::TouchMove: input.touchMove(act.id, act.at.x, act.at.y); break;
        case Action::TouchEnd: input.touchEnd(act.id, act.at.x, act.at.y); break;
    }
}

// A row is data alone: setup is a plain function pointer, so the lambdas in the table can't
// capture and change just the Scene they are given. The types are held by pointer, so the list
// must outlive the row, as the constants above do.
struct RouteCase {
    const char* name;
    void (*setup)(Scene&);
    std::vector<Action> actions;
    std::vector<std::string> expected;
    const std::vector<std::string>* types = &kMouseTypes;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RouteCase. It prints the name in place of the bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

void noSetup(Scene&) {}

// Must be defined before kRouteCases, which copies it while the variables of this file are
// initialised in order. A click at a new place brings the over and out events first but no
// mouseMove.
const std::vector<std::string> kClickOnA = {"mouseOut@stage", "rollOver@panel", "rollOver@a", "mouseOver@a",
                                            "mouseDown@a",    "mouseUp@a",      "click@a"};
const std::vector<std::string> kClickOnPanel = {"mouseOut@stage", "rollOver@panel", "mouseOver@panel",
                                                "mouseDown@panel", "mouseUp@panel", "click@panel"};

// When the pointer changes target, mouseOut comes first, then rollOut from the inside outwards,
// rollOver from the outside inwards, and mouseOver last. Containers holding both the old and the
// new target get no roll: from "a" to "b" the panel is silent, and it gets rollOut once the
// pointer leaves for the stage.
const RouteCase kRouteCases[] = {
    {"ClickOnChild", noSetup, {click(kA)}, kClickOnA},
    {"PressOnOneReleaseOnAnother",
     noSetup,
     {press(kA), move(kB), release(kB)},
     {"mouseOut@stage", "rollOver@panel", "rollOver@a", "mouseOver@a", "mouseDown@a", "mouseOut@a", "rollOut@a",
      "rollOver@b", "mouseOver@b", "mouseMove@b", "mouseUp@b", "releaseOutside@a"}},
    {"OverOutBetweenSiblingsAndOutToStage",
     noSetup,
     {move(kA), move(kB), move(kEmpty)},
     {"mouseOut@stage", "rollOver@panel", "rollOver@a", "mouseOver@a", "mouseMove@a",  //
      "mouseOut@a", "rollOut@a", "rollOver@b", "mouseOver@b", "mouseMove@b",           //
      "mouseOut@b", "rollOut@b", "rollOut@panel", "mouseOver@stage", "mouseMove@stage"}},
    {"AcrossToAnotherBranch",
     noSetup,
     {move(kA), move({260, 10})},
     {"mouseOut@stage", "rollOver@panel", "rollOver@a", "mouseOver@a", "mouseMove@a",  //
      "mouseOut@a", "rollOut@a", "rollOut@panel", "rollOver@far", "mouseOver@far", "mouseMove@far"}},
    {"AlphaZeroStillHits", [](Scene& s) { s.a->setAlpha(0); }, {click(kA)}, kClickOnA},
    {"InvisibleDoesNotHit", [](Scene& s) { s.a->setVisible(false); }, {click(kA)}, kClickOnPanel},
    {"MaskClipsHits",
     [](Scene& s) {
         auto mask = std::make_shared<Shape>();  // covers the left 20 px of "a"
         fill(mask->graphics(), 20, 50);
         mask->setX(10);
         mask->setY(10);
         s.panel->addChild(mask);
         // The mask leaves x 10 to 30 of "a" to be hit. The click at 45 is inside "a" but falls
         // through to the panel, and the one at 15 reaches "a", although the mask shape itself
         // lies on top there.
         s.a->setMask(mask);
     },
     {click({45, 20}), click({15, 20})},
     {"mouseOut@stage", "rollOver@panel", "mouseOver@panel", "mouseDown@panel", "mouseUp@panel", "click@panel",
      "mouseOut@panel", "rollOver@a", "mouseOver@a", "mouseDown@a", "mouseUp@a", "click@a"}},
    {"MouseDisabledPassesToWhatLiesBelow",
     [](Scene& s) {
         // "b" was added after "a", so it is in front once they overlap; without the next line it
         // would take the click.
         s.b->setX(10);  // b now lies on top of a
         s.b->setMouseEnabled(false);
     },
     {click(kA)},
     kClickOnA},
    {"ShapeHitGoesToItsSprite",
     [](Scene& s) {
         auto shape = std::make_shared<Shape>();  // hangs below "far"'s own fill
         fill(shape->graphics(), 50, 50);
         // The shape covers y 100 to 150 on the stage, just past the sprite's own fill, so the
         // point (260, 120) hits the shape alone. The sprite holding it becomes the target.
         shape->setY(100);
         s.far->addChild(shape);
     },
     {move({260, 120})},
     {"mouseOut@stage", "rollOver@far", "mouseOver@far", "mouseMove@far"}},
    {"MouseChildrenOffMakesTheContainerTheTarget", [](Scene& s) { s.panel->setMouseChildren(false); }, {click(kA)},
     kClickOnPanel},
    {"MouseIsTouchPointZero",
     noSetup,
     {click(kA)},
     {"touchBegin@a", "mouseDown@a", "touchEnd@a", "touchTap@a", "mouseUp@a", "click@a"},
     &kPressTypes},
    {"PrimaryTouchMakesMouseEventsSecondDoesNot",
     noSetup,
     {touchBegin(1, kA), touchBegin(2, kB), touchEnd(2, kB), touchEnd(1, kA)},
     {"touchBegin@a", "mouseDown@a", "touchBegin@b", "touchEnd@b", "touchTap@b", "touchEnd@a", "touchTap@a",
      "mouseUp@a", "click@a"},
     &kPressTypes},
    {"NextFirstFingerIsPrimaryAgain",
     noSetup,
     {touchBegin(1, kA), touchEnd(1, kA), touchBegin(2, kB), touchEnd(2, kB)},
     {"touchBegin@a", "mouseDown@a", "touchEnd@a", "touchTap@a", "mouseUp@a", "click@a", "touchBegin@b",
      "mouseDown@b", "touchEnd@b", "touchTap@b", "mouseUp@b", "click@b"},
     &kPressTypes},
    {"NoFingerIsPrimaryWhileAnotherIsDown",
     noSetup,
     {touchBegin(1, kA), touchBegin(2, kB), touchEnd(1, kA), touchBegin(3, {260, 10}), touchEnd(3, {260, 10})},
     {"touchBegin@a", "mouseDown@a", "touchBegin@b", "touchEnd@a", "touchTap@a", "mouseUp@a", "click@a",
      "touchBegin@far", "touchEnd@far", "touchTap@far"},
     &kPressTypes},
    {"FingerOverOutFromBeginToEnd",
     noSetup,
     {touchBegin(1, kA), touchMove(1, kB), touchEnd(1, kB)},
     {"touchRollOver@stage", "touchRollOver@panel", "touchRollOver@a", "touchOver@a", "touchBegin@a",  //
      "touchOut@a", "touchRollOut@a", "touchRollOver@b", "touchOver@b", "touchMove@b",                 //
      "touchEnd@b", "touchOut@b", "touchRollOut@b", "touchRollOut@panel", "touchRollOut@stage"},
     &kTouchTypes},
    {"FingerMovedOffItsTargetDoesNotTap",
     noSetup,
     {touchBegin(3, kA), touchEnd(3, kB)},
     {"touchBegin@a", "mouseDown@a", "touchEnd@b", "mouseUp@b"},
     &kPressTypes},
};

// Takes the parameter through WithParamInterface because the base fixture already derives from
// Test, and TestWithParam would bring in a second copy of it.
class InputRouterRouteTest : public InputRouterTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(InputRouterRouteTest, SendsTheEventsOfTheSequence) {
    GetParam().setup(scene);
    // Created after SetUp has moved the pointer, so the events of that first move are not in the
    // list.
    RouteLog log(*scene.stage, *GetParam().types);
    for (const Action& act : GetParam().actions) run(input, act);
    EXPECT_EQ(log.entries, GetParam().expected);
}

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, InputRouterRouteTest, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- over/out as the container hears it

TEST_F(InputRouterTest, ContainerHearsChildOverOutByBubblingButNoRolls) {
    // Places the pointer on "a" before the listeners are added, so that the entries begin with the
    // step from "a" to "b".
    input.move(kA.x, kA.y);
    std::vector<std::string> heard;
    for (const char* type : {MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OVER, MouseEvent::ROLL_OUT})
        scene.panel->addEventListener(type, [&](Event& e) {
            heard.push_back(e.type() + "@" + e.targetAs<DisplayObject>()->name());
        });
    input.move(kB.x, kB.y);
    // mouseOut and mouseOver bubble up from the children. The rolls of "a" and "b" do not, and the
    // panel gets none of its own because the pointer stays inside it.
    EXPECT_EQ(heard, (std::vector<std::string>{"mouseOut@a", "mouseOver@b"}));
    input.move(kEmpty.x, kEmpty.y);
    EXPECT_EQ(heard.back(), "rollOut@panel");
}

TEST_F(InputRouterTest, OverOutCarryRelatedObjectAndEventsCarryPositions) {
    input.move(kA.x, kA.y);
    std::vector<MouseEvent> seen;
    // Keeps copies, so the fields can be read after the dispatch is over. Capture on the stage is
    // needed because the roll events do not bubble.
    auto keep = [&](MouseEvent& e) { seen.push_back(e); };
    for (const char* type : {MouseEvent::MOUSE_OUT, MouseEvent::ROLL_OUT, MouseEvent::ROLL_OVER, MouseEvent::MOUSE_OVER,
                             MouseEvent::MOUSE_DOWN})
        scene.stage->on<MouseEvent>(type, keep, true);
    input.press(kB.x, kB.y);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].relatedObject(), scene.b);  // mouseOut on a
    EXPECT_EQ(seen[1].relatedObject(), scene.b);  // rollOut on a
    EXPECT_EQ(seen[2].relatedObject(), scene.a);  // rollOver on b
    EXPECT_EQ(seen[3].relatedObject(), scene.a);  // mouseOver on b
    const MouseEvent& down = seen[4];
    EXPECT_EQ(down.stagePosition(), kB);
    EXPECT_EQ(down.localPosition(), (Point{10, 10}));  // in b's coordinates
    EXPECT_TRUE(down.buttonDown());
    // The over and out events of a press are sent before the button counts as down.
    EXPECT_FALSE(seen[3].buttonDown());
    EXPECT_EQ(scene.stage->pointerPosition(), kB);
    EXPECT_DOUBLE_EQ(scene.b->mouseX(), 10);
}

TEST_F(InputRouterTest, PointerEventsCarryTheModifiersOfTheLatestKeyEvent) {
    std::vector<bool> shift;
    scene.a->on<MouseEvent>(MouseEvent::CLICK, [&](MouseEvent& e) { shift.push_back(e.shiftKey() && !e.ctrlKey()); });
    // The clicks below are given no modifiers; the router remembers those of the last key event.
    // Shift therefore holds for the first click, and the empty set passed with keyUp clears it for
    // the second.
    input.router().keyDown(Keyboard::SHIFT, 0, {.shift = true});
    input.click(kA.x, kA.y);
    input.router().keyUp(Keyboard::SHIFT, 0, {});
    input.click(kA.x, kA.y);
    EXPECT_EQ(shift, (std::vector<bool>{true, false}));
}

TEST_F(InputRouterTest, WheelGoesToTheObjectUnderThePointerWithItsDelta) {
    double delta = 0;
    scene.b->on<MouseEvent>(MouseEvent::MOUSE_WHEEL, [&](MouseEvent& e) { delta = e.delta(); });
    // The pointer was last at kEmpty, so "b" is found from the position passed here.
    input.wheel(kB.x, kB.y, -3);
    EXPECT_EQ(delta, -3);
}

TEST_F(InputRouterTest, TouchEventsNameTheirPointAndWhetherItIsPrimary) {
    std::vector<std::pair<int64_t, bool>> begins;
    scene.stage->on<TouchEvent>(TouchEvent::TOUCH_BEGIN, [&](TouchEvent& e) {
        begins.emplace_back(e.touchPointID(), e.isPrimaryTouchPoint());
    }, true);
    input.touchBegin(7, kA.x, kA.y);
    input.touchBegin(8, kB.x, kB.y);
    input.touchEnd(7, kA.x, kA.y);
    input.touchEnd(8, kB.x, kB.y);
    // Once both fingers are up, the mouse press is primary again and reports itself as touch point
    // 0. Finger 8 was not, since it came down while 7 was held.
    input.click(kA.x, kA.y);
    EXPECT_EQ(begins, (std::vector<std::pair<int64_t, bool>>{{7, true}, {8, false}, {0, true}}));
}

TEST_F(InputRouterTest, SecondaryFingerLeavesThePointerPositionAlone) {
    input.touchBegin(1, kA.x, kA.y);
    input.touchBegin(2, kB.x, kB.y);
    input.touchMove(2, 300, 50);
    // Finger 2 has moved to (300, 50), but the pointer stays where the primary finger went down;
    // it follows when finger 1 moves.
    EXPECT_EQ(scene.stage->pointerPosition(), kA);
    input.touchMove(1, 30, 30);
    EXPECT_EQ(scene.stage->pointerPosition(), (Point{30, 30}));
}

// ---------------------------------------------------------------- double click

struct DoubleClickCase {
    const char* name;
    bool enabled;
    // Time between the first and second click on the Scheduler's clock; the third follows the
    // second with no time in between.
    double gapMs;
    bool secondOnOther;
    // Covers the second and third click, since the log is created after the first.
    std::vector<std::string> afterFirstClick;
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class InputRouterDoubleClickTest : public InputRouterTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(InputRouterDoubleClickTest, SecondClickIsADoubleClickOnlyWhenQuickOnTheSameEnabledTarget) {
    const auto& c = GetParam();
    scene.a->setDoubleClickEnabled(c.enabled);
    scene.b->setDoubleClickEnabled(c.enabled);
    input.click(kA.x, kA.y);
    RouteLog log(*scene.stage, {MouseEvent::CLICK, MouseEvent::DOUBLE_CLICK});
    Scheduler::instance().advance(c.gapMs);
    Point second = c.secondOnOther ? kB : kA;
    input.click(second.x, second.y);
    // Shows whether the pair was used up. After a double click this one counts as a first click
    // again; after a second click that was too late or on another object, it completes a new pair
    // and becomes the double click.
    input.click(second.x, second.y);  // a third click right after
    EXPECT_EQ(log.entries, c.afterFirstClick);
}

// The limit is inclusive: 500 ms still makes a double click and 501 ms does not. A double click
// replaces the click event instead of following it.
INSTANTIATE_TEST_SUITE_P(
    Timing, InputRouterDoubleClickTest,
    ::testing::Values(DoubleClickCase{"Quick", true, 300, false, {"doubleClick@a", "click@a"}},
                      DoubleClickCase{"AtTheLimit", true, 500, false, {"doubleClick@a", "click@a"}},
                      DoubleClickCase{"TooSlow", true, 501, false, {"click@a", "doubleClick@a"}},
                      DoubleClickCase{"NotEnabled", false, 300, false, {"click@a", "click@a"}},
                      DoubleClickCase{"OtherTarget", true, 100, true, {"click@b", "doubleClick@b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- objects leaving mid-sequence

class InputRouterRemovalTest : public InputRouterTest, public ::testing::WithParamInterface<bool> {};

// Whether the removed target lives on (held here) or dies, it hears nothing after its removal.
TEST_P(InputRouterRemovalTest, TargetRemovedOnPressHearsNothingMoreAndDropsOutOfTheOverChain) {
    bool dropLastReference = GetParam();
    // Removes the target from inside its own mouseDown dispatch, while the router is still
    // handling the press.
    scene.a->addEventListener(MouseEvent::MOUSE_DOWN, [&](Event&) { scene.panel->removeChild(scene.a); });
    input.move(kA.x, kA.y);
    RouteLog log(*scene.stage, kMouseTypes);
    std::vector<std::string> heardByA;
    // Added after the listener that removes "a", so the one mouseDown heard here also shows that
    // the running dispatch goes on to the target's remaining listeners.
    for (const auto& type : kMouseTypes) scene.a->addEventListener(type, [&](Event& e) { heardByA.push_back(e.type()); });
    input.press(kA.x, kA.y);
    // Gives up the test's own reference between press and release, so the router has to cope with
    // a pressed target that may no longer exist.
    if (dropLastReference) scene.a.reset();
    input.release(kA.x, kA.y);
    input.move(kB.x, kB.y);
    EXPECT_EQ(heardByA, std::vector<std::string>{"mouseDown"});
    // With "a" gone the panel is under the pointer: it gets mouseOver but no rollOver, as the
    // pointer was already inside it. The release makes neither a click, since the press was on
    // "a", nor a releaseOutside for the removed object.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"mouseDown@a", "mouseOver@panel", "mouseUp@panel",
                                                     "mouseOut@panel", "rollOver@b", "mouseOver@b", "mouseMove@b"}));
}

INSTANTIATE_TEST_SUITE_P(KeptOrDropped, InputRouterRemovalTest, ::testing::Bool());

TEST_F(InputRouterTest, AncestorRemovedMidOverSequenceGetsNoRollOver) {
    // The move is on its way down from the panel to "a" when this runs. "a" must then get neither
    // rollOver nor mouseOver, although it was under the pointer when the move began.
    scene.panel->addEventListener(MouseEvent::ROLL_OVER, [&](Event&) { scene.panel->removeChild(scene.a); });
    RouteLog log(*scene.stage, {MouseEvent::ROLL_OVER, MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_MOVE});
    input.move(kA.x, kA.y);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"rollOver@panel"}));
}

// ---------------------------------------------------------------- keys

TEST_F(InputRouterTest, KeysGoToTheFocusAndBubbleElseToTheStage) {
    RouteLog log(*scene.stage, {KeyboardEvent::KEY_DOWN, KeyboardEvent::KEY_UP});
    uint32_t code = 0, charCode = 0;
    scene.panel->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
        code = e.keyCode();
        charCode = e.charCode();
    });
    scene.stage->setFocus(scene.a);
    // key() sends a keyDown and a keyUp, hence two log entries for each call.
    input.key(Keyboard::letter('q'), 'q');
    input.click(kB.x, kB.y);  // pointer input leaves the focus alone
    input.key(Keyboard::ENTER, '\r');
    // Taking the focused object off the stage ends its hold on the keys, so the next key is aimed
    // at the stage, not at the panel that contained it.
    scene.panel->removeChild(scene.a);
    input.key(Keyboard::SPACE, ' ');
    EXPECT_EQ(log.entries, (std::vector<std::string>{"keyDown@a", "keyUp@a", "keyDown@a", "keyUp@a", "keyDown@stage",
                                                     "keyUp@stage"}));
    EXPECT_EQ(code, Keyboard::ENTER);  // heard by bubbling; the stage's key never reached the panel
    EXPECT_EQ(charCode, static_cast<uint32_t>('\r'));
    EXPECT_EQ(Keyboard::letter('q'), 81u);
}

TEST_F(InputRouterTest, BackKeyReportsWhetherAListenerPreventedItsDefault) {
    EXPECT_FALSE(input.back());
    // The id returned here is what later removes the listener, after which back() must report
    // false again.
    auto id = scene.stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [](KeyboardEvent& e) {
        if (e.keyCode() == Keyboard::BACK) e.preventDefault();
    });
    EXPECT_TRUE(input.back());
    // The listener hears this key too but prevents the default for BACK alone, so the result
    // belongs to the single key event.
    EXPECT_FALSE(input.key(Keyboard::ESCAPE));
    scene.stage->removeEventListener(id);
    EXPECT_FALSE(input.back());
}

// ---------------------------------------------------------------- events made by user code

TEST_F(InputRouterTest, UserCodeDispatchesASyntheticMouseMoveOnTheStage) {
    std::vector<Point> heard;
    scene.stage->on<MouseEvent>(MouseEvent::MOUSE_MOVE, [&](MouseEvent& e) {
        heard.push_back(e.stagePosition());
        EXPECT_EQ(e.target(), scene.stage.get());
    });
    // Built and dispatched by hand, past the router, so the stage position must be set explicitly.
    // The type alone decides whether the event bubbles: this one does, a rollOver does not.
    MouseEvent synthetic(MouseEvent::MOUSE_MOVE);
    synthetic.setStagePosition({5, 6});
    EXPECT_TRUE(synthetic.bubbles());
    scene.stage->dispatchEvent(synthetic);
    EXPECT_EQ(heard, std::vector<Point>{Point(5, 6)});
}

TEST_F(InputRouterTest, MouseEventsCloneTheirPayloadNotTheirDispatchState) {
    MouseEvent e(MouseEvent::ROLL_OVER);
    EXPECT_FALSE(e.bubbles());
    e.setStagePosition({1, 2});
    e.setLocalPosition({3, 4});
    e.setRelatedObject(scene.a);
    e.setButtonDown(true);
    e.setDelta(2);
    e.setModifiers({.ctrl = true});
    // Dispatching first gives the event a target, so that the null target of the clone below
    // proves something.
    scene.b->dispatchEvent(e);
    auto copy = e.clone();
    // clone() hands back a base pointer; the cast checks that the copy is still a MouseEvent with
    // its extra fields.
    auto* m = dynamic_cast<MouseEvent*>(copy.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type(), MouseEvent::ROLL_OVER);
    EXPECT_FALSE(m->bubbles());
    EXPECT_EQ(m->stagePosition(), (Point{1, 2}));
    EXPECT_EQ(m->localPosition(), (Point{3, 4}));
    EXPECT_EQ(m->relatedObject(), scene.a);
    EXPECT_TRUE(m->buttonDown());
    EXPECT_EQ(m->delta(), 2);
    EXPECT_TRUE(m->ctrlKey());
    EXPECT_EQ(m->target(), nullptr);

    TouchEvent t(TouchEvent::TOUCH_ROLL_OUT);
    t.setTouchPointID(4);
    t.setPrimaryTouchPoint(true);
    auto tc = t.clone();
    auto* tm = dynamic_cast<TouchEvent*>(tc.get());
    ASSERT_NE(tm, nullptr);
    EXPECT_FALSE(tm->bubbles());
    EXPECT_EQ(tm->touchPointID(), 4);
    EXPECT_TRUE(tm->isPrimaryTouchPoint());
}

TEST_F(InputRouterTest, DragMovesInStepsOnTheVirtualClock) {
    std::vector<std::pair<double, double>> moves;  // (time, x) of moves with the button down
    scene.panel->on<MouseEvent>(MouseEvent::MOUSE_MOVE, [&](MouseEvent& e) {
        if (e.buttonDown()) moves.emplace_back(Scheduler::instance().now(), e.stageX());
    });
    RouteLog log(*scene.stage, {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::RELEASE_OUTSIDE});
    input.drag(kA, {180, 20}, 4, 10);
    // The 160 pixels from x 20 to 180 split into 4 steps of 40, and the clock moves 10 ms before
    // each step, so the first move is at 10 ms and x 60. The start is 0 because SetUp reset the
    // Scheduler.
    EXPECT_EQ(moves, (std::vector<std::pair<double, double>>{{10, 60}, {20, 100}, {30, 140}, {40, 180}}));
    // The drag ends over the panel, so the panel gets the mouseUp and the pressed "a" a
    // releaseOutside.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"mouseDown@a", "mouseUp@panel", "releaseOutside@a"}));
}

TEST_F(InputRouterTest, OneRouterPerStage) {
    // The injector works on the router that of() returns for its stage, not on one of its own; a
    // second stage has a different one.
    EXPECT_EQ(InputRouter::of(scene.stage).get(), &input.router());
    auto other = Stage::create();
    EXPECT_NE(InputRouter::of(other).get(), &input.router());
}

}  // namespace
}  // namespace rt
