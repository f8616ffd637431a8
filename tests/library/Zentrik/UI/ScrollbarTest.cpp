/*
 * Drives the skinned scroll bar with simulated pointer and wheel input and a hand-stepped clock.
 * Activating ties the bar to a content and its mask; each layout then derives the bar's parts from
 * the visible share of the content, places the content and reports showing, scrolling or hiding.
 * Buttons, track, scrub, wheel, touch drags and goTo lead to a content position held between 0 and
 * a negative end, the mask's length less that of the content and its padding. Several tests
 * activate the same bar again, and options left out then keep their earlier values, apart from rtl
 * and snap.
 */
#include "library/Zentrik/UI/Scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/Zentrik/UI/Slider.h"
#include "runtime/animation/Easing.h"
#include "runtime/input/MouseEvent.h"
#include "tests/library/ScrollTestScene.h"

namespace {

using widgets::test::EventLog;
using widgets::test::ScrollScene;
using zentrik::Scrollbar;

// The skin "ScrollbarSkin": buttons 10 wide and 15 long, so U = 15 and the bar is 10 thick.
class ScrollbarTest : public ScrollScene {
protected:
    void SetUp() override {
        ScrollScene::SetUp();
        bar = Scrollbar::create(skin("ScrollbarSkin"));
        holder->addChild(bar);
        frame();  // the bar finds the stage and hooks the wheel
    }
    // A vertical bar over a content of length c beside a 100 x 300 mask at the holder's origin.
    void activate(double c, Scrollbar::Options o = {}) {
        makeScene(100, c, 100, 300);
        bar->activate(content, mask, o);
    }
    double along(const std::shared_ptr<rt::DisplayObject>& part) const { return part->y(); }
    double length(const std::shared_ptr<rt::DisplayObject>& part) const { return part->height(); }

    // The bar's buttons and track in the holder's coordinates (bar at x 100, y 0).
    void pressDown() { press(105, 292); }
    // Both points fit only a vertical bar on this mask without extends, whose up button covers 0
    // to 15 and down button 285 to 300.
    void pressUp() { press(105, 7); }

    std::shared_ptr<Scrollbar> bar;
};

TEST_F(ScrollbarTest, AdoptsTheFourPartsInDrawingOrder) {
    std::vector<std::string> names;
    for (const auto& child : bar->children()) names.push_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"scrubBG", "scrub", "btnUp", "btnDown"}));
    EXPECT_EQ(bar->btnUp()->name(), "btnUp");
    EXPECT_FALSE(bar->activated());
}

TEST_F(ScrollbarTest, SkinThatCannotBeMadeOrLacksAPartFails) {
    struct Case {
        const char* symbol;
        const char* message;
    };
    for (const Case& c : {Case{"NoSuchSkin", "Scrollbar class null does not exist"},
                          Case{"ScrollbarSkinBroken", "Scrollbar class [class ScrollbarSkinBroken] does not exist"}}) {
        try {
            Scrollbar::create(skin(c.symbol));
            ADD_FAILURE() << c.symbol << " made a scroll bar";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(ScrollbarTest, PartsFollowTheVisibleShareOfTheContent) {
    activate(580);  // with the padding of 20 the content is 600 long, twice the mask
    EXPECT_TRUE(bar->activated());
    // The end is 300 - 600 = -300. Half of the content is visible, so the scrub takes half of the
    // 270 px track, 135, and has 135 px to travel, from 15 to 150. Halfway through the range it
    // stands at 15 + 67.5 = 82.5.
    EXPECT_EQ(bar->getMin(), -300);
    EXPECT_EQ(bar->x(), 100);
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(along(bar->btnUp()), 0);
    EXPECT_EQ(along(bar->btnDown()), 285);
    EXPECT_EQ(along(bar->scrubBG()), 15);
    EXPECT_EQ(length(bar->scrubBG()), 270);
    EXPECT_EQ(length(bar->scrub()), 135);
    EXPECT_EQ(along(bar->scrub()), 15);
    bar->updateLayout(-300);
    EXPECT_EQ(along(bar->scrub()), 150);
    EXPECT_EQ(content->y(), -300);
    bar->updateLayout(-150);
    EXPECT_DOUBLE_EQ(along(bar->scrub()), 82.5);
    EXPECT_DOUBLE_EQ(bar->getRatio(), 0.5);
    EXPECT_EQ(content->mask(), mask);
}

TEST_F(ScrollbarTest, ExtendsLengthenTheBarBeyondTheMask) {
    Scrollbar::Options o;
    o.topExtend = 10;
    o.bottomExtend = 5;
    makeScene(100, 580, 100, 300, 0, 40);
    bar->activate(content, mask, o);
    EXPECT_EQ(bar->y(), 30);
    EXPECT_EQ(along(bar->btnDown()), 300);  // 300 - 15 + 10 + 5
    EXPECT_EQ(length(bar->scrubBG()), 285);
    o = {};
    o.extend = 20;  // both, over their own options
    o.topExtend = 1;
    bar->activate(content, mask, o);
    EXPECT_EQ(bar->y(), 20);
    EXPECT_EQ(along(bar->btnDown()), 325);
}

TEST_F(ScrollbarTest, PlacementAcrossTheAxis) {
    struct Case {
        bool horizontal;
        double distance;
        const char* position;
        bool opposite;
        double across;
    };
    // Thickness: 10 for a vertical bar (the buttons' width), 15 for a horizontal one (their height).
    const Case cases[] = {
        {false, 0, "", false, 100},       {false, 5, "", false, 105},       {false, 0, "inner", false, 90},
        {false, 0, "center", false, 95},  {false, 0, "other", false, 100},  {false, 0, "", true, -10},
        {false, 5, "", true, -15},        {false, 0, "inner", true, 0},     {false, 0, "center", true, -5},
        {true, 0, "", false, 300},        {true, 3, "", false, 303},        {true, 0, "inner", false, 285},
        {true, 0, "center", false, 292.5}, {true, 0, "", true, 300},
    };
    makeScene(1000, 1000, 100, 300);
    // Each row sets all five options, since one left out would keep the value of the row before.
    // Plain rows stand past the mask's far edge by the distance, inner ones inside it (100 - 10 =
    // 90) and centred ones astride it (95). attachOpposite moves a vertical bar to the other edge,
    // but the horizontal one is expected at 300 either way.
    for (const Case& c : cases) {
        Scrollbar::Options o;
        o.horizontal = c.horizontal;
        o.distance = c.distance;
        o.position = c.position;
        o.attachOpposite = c.opposite;
        bar->activate(content, mask, o);
        EXPECT_EQ(c.horizontal ? bar->y() : bar->x(), c.across)
            << c.horizontal << " " << c.distance << " " << c.position << " " << c.opposite;
    }
}

TEST_F(ScrollbarTest, EveryLayoutShowsOrHidesAndScrolls) {
    EventLog log(*bar, {Scrollbar::ONSCROLL, Scrollbar::SHOWN, Scrollbar::HIDDEN});
    // Activating lays out once and updateLayout again, so two pairs are due although the bar was
    // already showing: the events tell of a layout, not of a change.
    activate(580);
    bar->updateLayout();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"onShow", "onScroll", "onShow", "onScroll"}));
    EXPECT_TRUE(bar->visible());
    content->graphics().clear();
    content->graphics().beginFill(0);
    content->graphics().drawRect(0, 0, 100, 200);
    // With the padding the content is now 220 long, less than the mask, so the bar hides, the -50
    // is ignored and no scroll event follows.
    bar->updateLayout(-50);
    bar->updateLayout();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"onHide", "onHide"}));
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(content->y(), 0);
}

TEST_F(ScrollbarTest, FittingContentStaysAtTheStartOrCentredAndNothingMovesIt) {
    for (bool center : {false, true}) {
        SetUp();
        Scrollbar::Options o;
        o.center = center;
        activate(200, o);
        // The padding counts when deciding whether the content fits but takes no part in centring.
        // The target stays 0 even while the content stands at 50.
        const double expected = center ? 50 : 0;  // (300 - 200) / 2
        EXPECT_EQ(content->y(), expected);
        EXPECT_EQ(bar->contentTarget(), 0);
        wheel(50, 150, -1);
        pressDown();
        release(105, 292);
        EXPECT_EQ(content->y(), expected);
    }
}

TEST_F(ScrollbarTest, ContentAsLongAsTheMaskShowsAFullScrubAtTheStart) {
    activate(280);  // 280 + 20 = 300: nothing to scroll, yet the bar shows
    // Both the range and the scrub's travel are 0 here, so a ratio taken as 0 / 0 would be NaN.
    // Dragging and goTo have to end at 0 as well.
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(bar->getRatio(), 0);
    EXPECT_EQ(along(bar->scrub()), 15);
    EXPECT_EQ(length(bar->scrub()), 270);
    press(105, 100);  // drag the scrub
    move(105, 200);
    release(105, 200);
    EXPECT_EQ(bar->contentTarget(), 0);
    EXPECT_EQ(content->y(), 0);
    bar->goTo(100);
    EXPECT_EQ(content->y(), 0);
    EXPECT_FALSE(std::isnan(along(bar->scrub())));
}

TEST_F(ScrollbarTest, EmptyContentWithoutPaddingHidesWithAFiniteScrub) {
    Scrollbar::Options o;
    // Content and padding of 0 make the visible share 300 / 0, which must not reach the scrub's
    // length or place even though the bar is hidden.
    o.bottomPadding = 0;
    makeScene(100, 300, 100, 300);
    content->graphics().clear();
    bar->activate(content, mask, o);
    EXPECT_FALSE(bar->visible());
    EXPECT_TRUE(std::isfinite(length(bar->scrub())));
    EXPECT_TRUE(std::isfinite(along(bar->scrub())));
    EXPECT_EQ(content->y(), 0);
}

TEST_F(ScrollbarTest, HoldingAButtonStepsThenRepeatsUntilTheRelease) {
    activate(580);
    // The press steps 20 at once, the first repeat comes after 400 ms and the rest every 40 ms, 10
    // px each. The waits of 399 + 1 and 39 + 1 catch both limits; the next 400 ms hold ten
    // repeats, from -40 to -140.
    pressDown();
    EXPECT_EQ(content->y(), -20);
    wait(399);
    EXPECT_EQ(content->y(), -20);
    wait(1);
    EXPECT_EQ(content->y(), -30);
    wait(39);
    EXPECT_EQ(content->y(), -30);
    wait(1);
    EXPECT_EQ(content->y(), -40);
    wait(400);
    EXPECT_EQ(content->y(), -140);
    input->release(700, 500);  // anywhere on the stage
    wait(400);
    EXPECT_EQ(content->y(), -140);

    pressDown();
    wait(3000);
    EXPECT_EQ(content->y(), -300);  // held at the end
    release(105, 292);
    pressUp();
    EXPECT_EQ(content->y(), -280);
    release(105, 7);
}

TEST_F(ScrollbarTest, ButtonAtTheStartStillScrollsEveryRepeat) {
    activate(580);
    EventLog log(*bar, {Scrollbar::ONSCROLL});
    pressUp();
    // One repeat comes at 400 ms and three more at 40 ms steps. The content cannot move before its
    // start, yet each repeat lays out and reports.
    wait(400 + 40 * 3);
    release(105, 7);
    EXPECT_EQ(bar->contentTarget(), 0);
    EXPECT_EQ(log.count(Scrollbar::ONSCROLL), 5u);  // the press and four repeats
}

TEST_F(ScrollbarTest, TrackPressPagesTowardsThePointerAndPassesIt) {
    activate(1020);  // range 0..-740
    press(105, 200);  // beyond the scrub (15 + 81 long)
    // A page is 60 px, and the direction is fixed by the press. The first repeat comes after 500
    // ms, then one every 40 ms: five lead to -420, and six more would give -780, cut to the end at
    // -740. The scrub has by then passed the pointer and does not turn back.
    EXPECT_EQ(content->y(), -60);
    wait(499);
    EXPECT_EQ(content->y(), -60);
    wait(1);
    EXPECT_EQ(content->y(), -120);
    wait(40 * 5);
    EXPECT_EQ(content->y(), -420);
    wait(40 * 6);
    EXPECT_EQ(content->y(), -740);  // on past the pointer, held at the end
    EXPECT_GT(along(bar->scrub()), 200);
    release(105, 200);
    wait(200);
    EXPECT_EQ(content->y(), -740);

    press(105, 20);  // before the scrub: towards the start
    release(105, 20);
    EXPECT_EQ(content->y(), -680);
}

TEST_F(ScrollbarTest, DraggingTheScrubMovesTheContentInProportion) {
    activate(580);  // scrub 135 long on a track from 15 to 285
    // The pointer keeps its grip 35 px into the scrub, so only the difference counts: a move of 45
    // gives 45 / 135 x 300 = 100 px of content.
    press(105, 50);
    move(105, 95);  // scrub from 15 to 60: a third of its travel
    EXPECT_EQ(along(bar->scrub()), 60);
    EXPECT_DOUBLE_EQ(content->y(), -100);
    move(105, 900);
    EXPECT_EQ(along(bar->scrub()), 150);
    EXPECT_EQ(content->y(), -300);
    move(105, -900);
    EXPECT_EQ(along(bar->scrub()), 15);
    EXPECT_EQ(content->y(), 0);
    release(105, -900);
    move(105, 200);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(ScrollbarTest, WheelOverTheMaskScrollsOneStep) {
    Scrollbar::Options o;
    o.step = 25;
    activate(580, o);
    wheel(50, 150, -3);
    EXPECT_EQ(content->y(), -25);
    wheel(50, 150, -1);
    EXPECT_EQ(content->y(), -50);
    wheel(50, 150, 2);
    EXPECT_EQ(content->y(), -25);
    wait(1000);  // no repeat follows
    EXPECT_EQ(content->y(), -25);
    wheel(105, 150, -1);  // over the bar, outside the mask
    wheel(0, 150, -1);    // on the mask's edge
    EXPECT_EQ(content->y(), -25);
    o = {};
    o.mouseScroll = false;
    bar->activate(content, mask, o);
    wheel(50, 150, -1);
    EXPECT_EQ(content->y(), -25);
}

TEST_F(ScrollbarTest, WheelLeavesAPressElsewhereAlone) {
    activate(580);
    auto slider = zentrik::Slider::create(skin("SliderSkin"));
    slider->setY(400);
    holder->addChild(slider);
    zentrik::Slider::Options so;
    so.max = 10;
    so.width = 200;
    slider->activate(so);
    EventLog log(*slider, {zentrik::Slider::CHANGED, zentrik::Slider::ENDDRAG});
    press(4, 405);  // 0.2 rounds to the value it had: no "changed"
    // The slider is still pressed while the wheel turns elsewhere. If the wheel step ended that
    // press, the drag would be over and the move to 100 of 200 px would not set 5.
    wheel(50, 150, -1);
    EXPECT_EQ(content->y(), -20);
    EXPECT_TRUE(slider->dragging());
    move(100, 405);
    EXPECT_EQ(slider->value(), 5);
    release(100, 405);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "endDrag"}));
}

TEST_F(ScrollbarTest, GlideTakesOneStepPerFrame) {
    struct Case {
        double duration;
        int steps;
    };
    for (const Case& c : {Case{0.2, 7}, Case{0.31, 10}}) {
        SCOPED_TRACE(c.duration);
        SetUp();
        const rt::Easing ease(rt::Easing::Family::Quad, rt::Easing::Mode::Out);
        Scrollbar::Options o;
        o.easing = Scrollbar::Easing{c.duration, ease};
        activate(580, o);
        std::vector<double> seen;
        // Added after activating, whose own layout would otherwise count as a first step.
        bar->addEventListener(Scrollbar::ONSCROLL, [&](rt::Event&) { seen.push_back(content->y()); });
        bar->updateLayout(-100);
        EXPECT_EQ(seen.size(), 1u);  // the first step at once, still at the source
        for (int i = 0; i < 20; ++i) frame();
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.steps));
        // The durations are in seconds, at 30 frames each. 0.2 s gives N = 6, and t from 0 to 6 is
        // seven steps ending on -100; 0.31 s gives 9.3, and the tenth step at t = 9 stops just
        // short of it.
        const double N = c.duration * 30;
        for (int t = 0; t < c.steps; ++t) EXPECT_DOUBLE_EQ(seen[t], ease(t, 0, -100, N)) << t;
        EXPECT_EQ(seen.back() == -100, c.steps == 7);  // a fractional N ends short of the target
    }
}

TEST_F(ScrollbarTest, RightToLeftKeepsTheContentAnchoredAtItsEnd) {
    Scrollbar::Options o;
    o.horizontal = true;
    o.rtl = true;
    o.resetLocation = true;
    makeScene(1000, 100, 400, 100);
    bar->activate(content, mask, o);
    EXPECT_EQ(content->x(), -620);  // the end: 400 - 1000 - 20
    // The content stays at its end when the mask grows: 500 - 1020 = -520. Without the anchor it
    // would keep -620 and stand past that end.
    mask->setScaleX(1.25);           // 500 wide
    bar->updateLayout();
    EXPECT_EQ(content->x(), -520);
}

TEST_F(ScrollbarTest, LocationVisibleStrictlyInsideTheMask) {
    makeScene(100, 1000, 100, 500);
    bar->activate(content, mask);
    bar->updateLayout(-200);
    struct Case {
        double position;
        bool visible;
    };
    // Scrolled by 200 under a mask of 500, the positions between 200 and 700 are in view, and both
    // edges count as outside.
    for (const Case& c : {Case{250, true}, Case{200, false}, Case{201, true}, Case{699, true}, Case{700, false}})
        EXPECT_EQ(bar->isLocationVisible(c.position), c.visible) << c.position;
}

TEST_F(ScrollbarTest, GoToBringsAPositionToTheMaskStartWithinTheRange) {
    makeScene(100, 1000, 100, 500);
    Scrollbar::Options o;
    o.bottomPadding = 40;
    bar->activate(content, mask, o);
    EXPECT_EQ(bar->getMin(), -540);
    struct Case {
        double position, content;
    };
    // The range ends at 500 - 1000 - 40 = -540, so 800 is cut to it, and a position before the
    // content to 0.
    for (const Case& c : {Case{300, -300}, Case{800, -540}, Case{-50, 0}, Case{0, 0}}) {
        bar->goTo(c.position);
        EXPECT_NEAR(content->y(), c.content, 1e-9) << c.position;
        EXPECT_NEAR(bar->contentTarget(), c.content, 1e-9) << c.position;
    }
    activate(100);
    bar->goTo(50);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(ScrollbarTest, FrozenBarKeepsItsPlaceAcrossTheAxis) {
    Scrollbar::Options o;
    o.position = "inner";
    activate(580, o);
    EXPECT_EQ(bar->x(), 90);
    bar->freezeLoc();
    mask->setX(40);
    bar->updateLayout();
    bar->updateLayout();
    EXPECT_EQ(bar->x(), 90);
    bar->unfreezeLoc();
    bar->updateLayout();
    EXPECT_EQ(bar->x(), 130);
}

TEST_F(ScrollbarTest, TouchModeDragsTheContentAndNeverShowsTheBar) {
    EventLog log(*bar, {Scrollbar::SHOWN, Scrollbar::HIDDEN});
    Scrollbar::Options o;
    o.mobile = true;
    activate(580, o);
    EXPECT_FALSE(bar->visible());
    bar->updateLayout(-100);  // the content moves though the bar is hidden
    EXPECT_EQ(content->y(), -100);

    press(50, 200);
    EXPECT_FALSE(bar->dragged());
    move(50, 250);  // 50 towards the start
    EXPECT_TRUE(bar->dragged());
    EXPECT_DOUBLE_EQ(bar->contentTarget(), -50);
    EXPECT_DOUBLE_EQ(content->y(), -50);
    move(50, 400);
    EXPECT_DOUBLE_EQ(content->y(), 0);  // held at the start
    release(50, 400);
    // The mark outlives the release and goes with the next press.
    EXPECT_TRUE(bar->dragged());
    move(50, 100);
    EXPECT_DOUBLE_EQ(content->y(), 0);
    press(50, 100);
    EXPECT_FALSE(bar->dragged());
    release(50, 100);

    pressDown();  // the buttons take no presses
    release(105, 292);
    EXPECT_DOUBLE_EQ(content->y(), 0);
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(log.count(Scrollbar::SHOWN), 0u);
}

TEST_F(ScrollbarTest, TouchModeHidesWhenTheContentFits) {
    EventLog log(*bar, {Scrollbar::SHOWN, Scrollbar::HIDDEN});
    Scrollbar::Options o;
    o.mobile = true;
    activate(100, o);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"onHide"}));
}

TEST_F(ScrollbarTest, SnapRoundsTheContentToWholePixels) {
    Scrollbar::Options o;
    o.snap = true;
    makeScene(100, 580, 100, 300);
    content->setX(0.4);
    bar->activate(content, mask, o);
    press(105, 50);
    move(105, 51);  // a target of -300 / 135
    // 1 px of the scrub's 135 is 300 / 135 = 2.2 px of content, rounded to -2. x is rounded too,
    // from 0.4 to 0.
    EXPECT_EQ(content->y(), -2);
    EXPECT_EQ(content->x(), 0);
    release(105, 51);
}

TEST_F(ScrollbarTest, LaterOptionsKeepTheirSettingsExceptRtlAndSnap) {
    Scrollbar::Options o;
    o.step = 40;
    o.rtl = true;
    o.resetLocation = true;
    activate(580, o);
    EXPECT_EQ(content->y(), -300);  // reset to the end with rtl
    // rtl is absent and falls back to off, while resetLocation and the step of 40 stay, so the
    // content goes to 0 and the button moves it by 40.
    bar->activate(content, mask, {});
    EXPECT_EQ(content->y(), 0);  // still resetLocation, now to the start
    pressDown();
    release(105, 292);
    EXPECT_EQ(content->y(), -40);
}

TEST_F(ScrollbarTest, ResetLeavesWheelPressesAndRepeatsIdle) {
    activate(580);
    pressDown();
    // Called with the button still down, so it has to end the hold: the -20 stays from the press
    // and no repeat comes. Presses, wheel and layout calls then do nothing until the next
    // activation.
    bar->reset();
    wait(1000);
    release(105, 292);
    EXPECT_EQ(content->y(), -20);
    EXPECT_TRUE(bar->activated());
    EXPECT_EQ(content->mask(), mask);  // the content keeps its mask
    pressDown();
    release(105, 292);
    wheel(50, 150, -1);
    bar->updateLayout(-100);
    EXPECT_EQ(content->y(), -20);

    auto other = std::make_shared<rt::Sprite>();
    other->graphics().beginFill(0);
    other->graphics().drawRect(0, 0, 100, 1000);
    holder->addChild(other);
    bar->activate(other, mask);
    pressDown();
    release(105, 292);
    EXPECT_EQ(other->y(), -20);
}

TEST_F(ScrollbarTest, BarTakenOffTheStageWhileHeldStopsRepeating) {
    activate(1000);
    pressDown();
    wait(450);
    EXPECT_EQ(content->y(), -40);
    holder->removeChild(bar);
    wait(1000);
    EXPECT_EQ(content->y(), -40);
    // The button was never released, yet coming back to the stage must not take up the repeats
    // again.
    holder->addChild(bar);
    wait(1000);
    EXPECT_EQ(content->y(), -40);
    input->release(0, 0);
}

TEST_F(ScrollbarTest, ButtonsDoNothingOffTheStage) {
    activate(580);
    holder->removeChild(bar);
    bar->btnDown()->dispatchEvent(rt::MouseEvent(rt::MouseEvent::MOUSE_DOWN));
    EXPECT_EQ(content->y(), 0);
}

}  // namespace
