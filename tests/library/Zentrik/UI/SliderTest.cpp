/*
 * Checks a Slider's layout, its value arithmetic and the events of a drag, on a track that is
 * mostly 200 wide. place() builds the slider from a skin symbol, options() gives the settings for
 * activate(), and the pointer helpers turn slider coordinates into stage coordinates. The tests
 * then read the named children directly: the head's position, the filled part "bgDone" and the
 * caption's text. Values set in code are silent, while a drag sends startDrag, then changed for a
 * new whole value, then endDrag.
 */
#include "library/Zentrik/UI/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/text/TextField.h"
#include "tests/library/WidgetSkins.h"

namespace {

using widgets::test::EventLog;
using widgets::test::WidgetStage;
using zentrik::Slider;

constexpr double kLeft = 50, kTop = 100;  // where the slider stands on the stage

// The skin "SliderSkin": a 100 x 10 track, a 20 x 20 head, a caption 60 x 20 wide.
class SliderTest : public WidgetStage {
protected:
    std::shared_ptr<Slider> place(const char* symbol = "SliderSkin") {
        auto s = Slider::create(skin(symbol));
        s->setX(kLeft);
        s->setY(kTop);
        stage->addChild(s);
        return s;
    }
    // With a width of 200, a range of 0 to 10 makes one value 20 pixels wide, which is where most
    // positions in the tests come from.
    static Slider::Options options(double min, double max, bool rtl = false) {
        Slider::Options o;
        o.min = min;
        o.max = max;
        o.width = 200;
        o.rtl = rtl;
        o.captionStr = "page {current} / {total}";
        return o;
    }
    // The child is not checked for null, so the name must exist in the skin; the reference is good
    // only while the slider keeps that child.
    static rt::DisplayObject& part(const Slider& s, const char* name) { return *s.getChildByName(name); }
    static std::string caption(const Slider& s) {
        auto holder = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(s.getChildByName("caption"));
        return std::dynamic_pointer_cast<rt::TextField>(holder->getChildByName("captionTxt"))->text();
    }
    static std::string headFrame(const Slider& s) {
        return std::dynamic_pointer_cast<rt::MovieClip>(s.getChildByName("head"))->currentFrameLabel();
    }
    // Pointer steps at a place on the track (slider coordinates), at its vertical middle.
    void press(double x) { input->press(kLeft + x, kTop + 5); }
    void move(double x) { input->move(kLeft + x, kTop + 5); }
    void release(double x) { input->release(kLeft + x, kTop + 5); }
};

TEST_F(SliderTest, AdoptsThePartsInDrawingOrder) {
    auto s = place();
    std::vector<std::string> names;
    for (const auto& child : s->children()) names.push_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "bgDone", "head", "headMask", "caption"}));
}

TEST_F(SliderTest, SkinThatCannotBeMadeOrLacksAPartFails) {
    struct Case {
        const char* symbol;
        const char* message;
    };
    // The message tells the two failures apart: "null" when the symbol cannot be made at all, the
    // class name when it is made but a part is missing.
    for (const Case& c : {Case{"NoSuchSkin", "Slider class null does not exist"},
                          Case{"SliderSkinHeadless", "Slider class [class SliderSkinHeadless] does not exist"}}) {
        try {
            Slider::create(skin(c.symbol));
            ADD_FAILURE() << c.symbol << " made a slider";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(SliderTest, ActivateLaysOutAtMinAndLeavesTheCaptionAlone) {
    auto s = place();
    EventLog log(*s, {Slider::STARTDRAG, Slider::CHANGED, Slider::ENDDRAG});
    s->activate(options(2, 12));
    EXPECT_TRUE(s->activated());
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(part(*s, "bg").width(), 200);
    EXPECT_EQ(part(*s, "head").x(), 0);
    EXPECT_EQ(part(*s, "head").y(), -5);  // (10 - 20) / 2
    EXPECT_EQ(part(*s, "bgDone").width(), 0);
    // The caption stands 10 to the right of the 200 wide track, and its y centres it like the
    // head: (10 - 20) / 2.
    EXPECT_EQ(part(*s, "caption").x(), 210);
    EXPECT_EQ(part(*s, "caption").y(), -5);
    EXPECT_EQ(part(*s, "headMask").x(), 0);
    EXPECT_EQ(part(*s, "headMask").width(), 200);
    EXPECT_EQ(part(*s, "head").mask(), s->getChildByName("headMask"));
    // The text is still the skin's own, because activate() does not fill in captionStr; the first
    // setValue() does.
    EXPECT_EQ(caption(*s), "caption");
    EXPECT_TRUE(log.names.empty());
}

TEST_F(SliderTest, ValueRoundsHalvesUpThenClampsAndPlacesTheHead) {
    struct Case {
        double min, max;
        bool rtl;
        double set, value, headX;
    };
    // Rounding comes before clamping: 7.5 becomes 8, then 5. Halves go up, also below zero, so
    // -2.5 becomes -2. The head stands at 200 * (value - min) / (max - min), rounded: 1 of 3 gives
    // 66.67, so 67. Right to left it is measured from the other end: 133.33, so 133.
    const Case cases[] = {
        {0, 10, false, 2.5, 3, 60},   {0, 10, true, 2.5, 3, 140},  {0, 10, false, 4.49, 4, 80},
        {0, 5, false, 7.5, 5, 200},   {0, 5, false, -0.5, 0, 0},   {0, 5, true, -0.5, 0, 200},
        {-5, 5, false, -2.5, -2, 60}, {0, 3, false, 1, 1, 67},     {0, 3, true, 1, 1, 133},
        {5, 0, false, 3, 5, 0},       {5, 0, false, -9, 5, 0},     // min above max: always min
        {4, 4, false, 9, 4, 0},       {4, 4, true, 4, 4, 200},     // an empty range: the start
        {0, 10, false, NAN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.rtl ? " rtl " : " ") << c.set);
        auto s = place();
        EventLog log(*s, {Slider::CHANGED});
        s->activate(options(c.min, c.max, c.rtl));
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.value);
        const double head = part(*s, "head").x();
        EXPECT_EQ(head, c.headX);
        // The filled part lies between the starting end and the head: from 0 to the head left to
        // right, from the head to 200 right to left.
        EXPECT_EQ(part(*s, "bgDone").x(), c.rtl ? head : 0);
        EXPECT_EQ(part(*s, "bgDone").width(), c.rtl ? 200 - head : head);
        EXPECT_EQ(s->dirSign(), c.rtl ? -1 : 1);
        // A value set in code sends no changed event, even when it differs from the old one.
        EXPECT_TRUE(log.names.empty());
    }
}

TEST_F(SliderTest, CaptionShowsValueAndTotal) {
    auto s = place();
    s->activate(options(0, 9));
    s->setValue(0);
    EXPECT_EQ(caption(*s), "page 0 / 9");
    // The caption shows the rounded value, 5, not the 4.5 that was passed in.
    s->setValue(4.5);
    EXPECT_EQ(caption(*s), "page 5 / 9");
}

TEST_F(SliderTest, TrackWidthFromWidthFitOrTheSkin) {
    struct Case {
        const char* symbol;
        std::optional<double> fit;
        std::optional<bool> fixed;
        double track;
    };
    // options() sets a width of 200 in every case, so the rows also show the precedence: fit wins
    // over width, and fixed wins over both.
    const Case cases[] = {
        {"SliderSkin", std::nullopt, std::nullopt, 200},
        {"SliderSkin", 300, std::nullopt, 240},     // less the caption's 60
        {"SliderSkinBare", 300, std::nullopt, 300},  // no caption
        {"SliderSkin", 300, true, 100},             // the skin's own width
    };
    for (const Case& c : cases) {
        auto s = place(c.symbol);
        Slider::Options o = options(0, 10);
        o.fit = c.fit;
        o.fixed = c.fixed;
        s->activate(o);
        s->setValue(5);
        EXPECT_EQ(part(*s, "bg").width(), c.track) << c.symbol;
        EXPECT_EQ(part(*s, "head").x(), c.track / 2) << c.symbol;
    }
}

TEST_F(SliderTest, DragSendsStartChangedEndInOrderAndFollowsThePointer) {
    auto s = place();
    s->activate(options(0, 10));
    EventLog log(*s, {Slider::STARTDRAG, Slider::CHANGED, Slider::ENDDRAG});
    // 100 of 200 pixels is half of 0 to 10, so the value goes from 0 to 5 and changed follows
    // startDrag at once.
    press(100);  // away from the head: it jumps there
    EXPECT_EQ(log.take(), (std::vector<std::string>{"startDrag", "changed"}));
    EXPECT_TRUE(s->dragging());
    EXPECT_EQ(s->value(), 5);
    EXPECT_EQ(part(*s, "head").x(), 100);
    EXPECT_EQ(caption(*s), "page 5 / 10");

    move(104);  // 5.2: the same whole value, the head still follows
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(s->value(), 5);
    EXPECT_EQ(part(*s, "head").x(), 104);

    move(400);  // past the end
    EXPECT_EQ(s->value(), 10);
    EXPECT_EQ(part(*s, "head").x(), 200);
    move(-80);  // past the start
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(part(*s, "head").x(), 0);
    // Two moves, two new values: 5 to 10, then 10 to 0. The move to 104 added nothing, as 5.2
    // still rounds to 5.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"changed", "changed"}));

    input->release(700, 500);  // anywhere on the stage
    EXPECT_EQ(log.take(), (std::vector<std::string>{"endDrag"}));
    EXPECT_FALSE(s->dragging());
    // After the release the pointer no longer drives the slider; 150 would otherwise give 7.5,
    // rounded to 8.
    move(150);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(s->value(), 0);
}

TEST_F(SliderTest, PressOnTheHeadAtItsOwnValueSendsNoChanged) {
    auto s = place();
    s->activate(options(0, 10));
    s->setValue(5);
    EventLog log(*s, {Slider::STARTDRAG, Slider::CHANGED, Slider::ENDDRAG});
    // 105 / 200 * 10 is 5.25, which rounds to the 5 already set, so the drag starts and ends
    // without a changed event.
    press(105);  // on the head, 5.25
    release(105);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"startDrag", "endDrag"}));
    EXPECT_EQ(s->value(), 5);
}

TEST_F(SliderTest, SnapKeepsTheHeadOnWholeValues) {
    auto s = place();
    Slider::Options o = options(0, 10);
    o.snap = true;
    s->activate(o);
    // 104 is 5.2, rounded to 5, and snap puts the head at 5 * 20 = 100 instead of under the
    // pointer.
    press(104);
    EXPECT_EQ(part(*s, "head").x(), 100);
    move(113);  // 5.65 rounds to 6
    EXPECT_EQ(part(*s, "head").x(), 120);
    EXPECT_EQ(s->value(), 6);
    release(113);
}

TEST_F(SliderTest, RightToLeftDragGrowsLeftwards) {
    auto s = place();
    s->activate(options(0, 10, true));
    EventLog log(*s, {Slider::CHANGED});
    press(150);  // a quarter from the right end: 2.5, rounded to 3
    EXPECT_EQ(s->value(), 3);
    // The head stays under the pointer during the drag; setValue(3) would have put it at 140.
    EXPECT_EQ(part(*s, "head").x(), 150);
    EXPECT_EQ(part(*s, "bgDone").x(), 150);
    EXPECT_EQ(part(*s, "bgDone").width(), 50);
    move(0);
    EXPECT_EQ(s->value(), 10);
    EXPECT_EQ(log.count(Slider::CHANGED), 2u);
    release(0);
}

TEST_F(SliderTest, FilledPartPassesPressesToTheTrack) {
    auto s = place();
    s->activate(options(0, 10));
    s->setValue(10);  // the filled part covers the whole track
    EventLog log(*s, {Slider::STARTDRAG});
    // If the filled part took the press itself, no drag would start. 40 / 200 * 10 gives 2.
    press(40);
    EXPECT_EQ(log.count(Slider::STARTDRAG), 1u);
    EXPECT_EQ(s->value(), 2);
    release(40);
}

TEST_F(SliderTest, MobileHeadShowsOverWhilePressedElseButtonFrames) {
    auto touch = place();
    Slider::Options o = options(0, 10);
    o.mobile = true;
    touch->activate(o);
    press(100);
    EXPECT_EQ(headFrame(*touch), "over");
    release(100);
    EXPECT_EQ(headFrame(*touch), "out");

    // Both sliders stand in the same place, so the first must go or it could take the presses
    // meant for the second.
    stage->removeChild(touch);
    auto desk = place();
    desk->activate(options(0, 10));
    press(5);  // on the head at 0
    EXPECT_EQ(headFrame(*desk), "press");
    release(5);
    EXPECT_EQ(headFrame(*desk), "over");
}

TEST_F(SliderTest, RestartTakesEffectAtTheNextValue) {
    auto s = place();
    s->activate(options(0, 10));
    s->setValue(5);
    Slider::Options more;
    more.max = 20;
    more.ticks = 20;
    // Only the fields set in the new options change, and nothing is laid out again yet. With max
    // 20, the value 5 belongs at 5 / 20 * 200 = 50, but the head waits at 100 for the next
    // setValue().
    s->restart(more);
    EXPECT_EQ(part(*s, "head").x(), 100);
    EXPECT_EQ(caption(*s), "page 5 / 10");
    s->setValue(5);
    EXPECT_EQ(part(*s, "head").x(), 50);
    EXPECT_EQ(caption(*s), "page 5 / 20");
    EXPECT_EQ(part(*s, "bg").width(), 200);  // the rest of the settings stay
}

TEST_F(SliderTest, ActivatingAgainResetsTheSettingsButHooksTheInputOnce) {
    auto s = place();
    s->activate(options(0, 10, true));
    s->activate(options(0, 10));
    EXPECT_EQ(s->dirSign(), 1);
    EventLog log(*s, {Slider::STARTDRAG, Slider::ENDDRAG});
    // Input hooked twice would log startDrag and endDrag twice. The value also shows the direction
    // was reset: right to left, 50 would be 7.5 and round to 8.
    press(50);
    release(50);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"startDrag", "endDrag"}));
    EXPECT_EQ(s->value(), 3);  // 2.5 from the left
}

}  // namespace
