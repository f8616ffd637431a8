/*
 * Checks the wrapper that presents a native text input as a display object. The wrapper measures
 * its font, derives its own size and the field's viewport from it, and lays the field out only
 * while on a stage. Key listeners are registered on the field, while click listeners stay on the
 * wrapper. Leaving the stage disposes the field for good, though its text stays readable, and
 * freezing swaps it for a picture until that is undone. Expected heights come from a separate
 * probe, since they depend on the fonts at hand.
 */
#include "library/Zentrik/UI/NativeText/NativeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/input/InputRouter.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/text/FontRegistry.h"
#include "runtime/text/TextField.h"
#include "runtime/text/TextInputBackend.h"

namespace zentrik {
namespace {

// The ascent plus descent of "QQQ", measured here on a field of our own.
double qqqHeight(const std::string& family, double size, bool bold = false) {
    rt::TextField probe;
    rt::TextFormat f;
    f.font = family;
    f.size = size;
    f.bold = bold;
    probe.setDefaultTextFormat(f);
    probe.setText("QQQ");
    // Leading is left out of the sum, so the expected heights built on this have none either.
    const rt::TextLineMetrics m = probe.getLineMetrics(0);
    return m.ascent + m.descent;
}

class NativeTextTest : public ::testing::Test {
protected:
    // The scheduler is one instance for the whole process, so work queued by an earlier test must
    // not reach this one.
    void SetUp() override { rt::Scheduler::instance().reset(); }

    std::shared_ptr<NativeText> onStage(unsigned lines = 1) {
        auto nt = std::make_shared<NativeText>(lines);
        stage->addChild(nt);
        return nt;
    }

    std::shared_ptr<rt::Stage> stage = rt::Stage::create(800, 600);
};

TEST_F(NativeTextTest, GeometryTable) {
    struct Case {
        unsigned lines, border;
        double width;
        double fontSize;
        double viewWidth;  // round(whole width - 2.5 x border), halves upwards
    };
    const std::vector<Case> cases = {
        {1, 0, 300.6, 16, 300},  {1, 2, 300.6, 16, 295}, {1, 1, 300, 16, 298},
        {1, 3, 300, 12, 293},    {4, 0, 250, 16, 250},   {4, 5, 250.99, 20, 238},
        {2, 1, 10.4, 30, 8},
    };
    // In the last row 10.4 is cut to 10, and 10 - 2.5 x 1 = 7.5 rounds up to a viewport 8 wide.
    // The wrapper's own height is the lines times the font height plus both borders and 4; the
    // viewport's is twice the font height less the font size, per line, rounded. The field starts
    // one border in from the wrapper, here at 41, 71.
    for (const Case& c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.lines) + ", border " + std::to_string(c.border));
        auto nt = onStage(c.lines);
        nt->setFontFamily("Arial");
        nt->setFontSize(c.fontSize);
        nt->setBorderThickness(c.border);
        nt->setWidth(c.width);
        nt->setX(40);
        nt->setY(70);
        const double f = qqqHeight("Arial", c.fontSize);
        EXPECT_NEAR(nt->fontHeight(), f, 1e-9);
        EXPECT_EQ(nt->width(), std::floor(c.width));
        EXPECT_EQ(nt->height(), std::floor(f * c.lines + 2.0 * c.border + 4));
        const rt::Rectangle v = nt->st->viewPort();
        EXPECT_EQ(v.x, 40 + c.border);
        EXPECT_EQ(v.y, 70 + c.border);
        EXPECT_EQ(v.width, c.viewWidth);
        EXPECT_EQ(v.height, std::floor((2 * f - c.fontSize) * c.lines + 0.5));
        EXPECT_EQ(nt->multiline(), c.lines > 1);
        stage->removeChild(nt);
    }
}

TEST_F(NativeTextTest, HeightFollowsTheFontNotTheSetter) {
    auto nt = onStage(2);
    const double before = nt->height();
    // The assignment has no effect: the height follows from font, lines and border alone. The same
    // formula gives the new height below for bold 24, with the fallback family because none was
    // set.
    nt->setHeight(200);
    EXPECT_EQ(nt->height(), before);
    nt->setFontWeight(rt::FontWeight::Bold);
    nt->setFontSize(24);
    EXPECT_EQ(nt->height(), std::floor(qqqHeight(rt::FontRegistry::kFallbackFamily, 24, true) * 2 + 4));
}

TEST_F(NativeTextTest, FontHeightOffStageFollowsTheFont) {
    auto nt = std::make_shared<NativeText>();
    const double small = nt->height();
    nt->setFontSize(40);  // measured again although nothing is laid out off the stage
    EXPECT_GT(nt->height(), small);
}

TEST_F(NativeTextTest, LayoutWaitsForTheStage) {
    auto nt = std::make_shared<NativeText>();
    nt->setFontSize(30);
    nt->setWidth(200);
    nt->setX(10);
    // Size, width and x were stored but not applied. Joining the stage lays the field out from
    // them in one go, with y and border still 0.
    EXPECT_EQ(nt->st->viewPort(), rt::Rectangle());
    EXPECT_EQ(nt->st->stage(), nullptr);
    stage->addChild(nt);
    EXPECT_EQ(nt->st->stage(), stage);
    const double f = qqqHeight(rt::FontRegistry::kFallbackFamily, 30);
    EXPECT_EQ(nt->st->viewPort(), rt::Rectangle(10, 0, 200, std::floor(2 * f - 30 + 0.5)));
}

TEST_F(NativeTextTest, SettersPassStraightToTheField) {
    auto nt = onStage();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> arrived;
    };
    const std::shared_ptr<rt::StageText>& st = nt->st;
    const std::vector<Case> cases = {
        {"autoCapitalize", [&] { nt->setAutoCapitalize(rt::AutoCapitalize::Word); },
         [&] { return st->autoCapitalize() == rt::AutoCapitalize::Word; }},
        {"autoCorrect", [&] { nt->setAutoCorrect(false); }, [&] { return !st->autoCorrect(); }},
        {"color", [&] { nt->setColor(0x123456); }, [&] { return st->color() == 0x123456; }},
        {"displayAsPassword", [&] { nt->setDisplayAsPassword(true); }, [&] { return st->displayAsPassword(); }},
        {"editable", [&] { nt->setEditable(false); }, [&] { return !st->editable(); }},
        {"fontFamily", [&] { nt->setFontFamily("Traditional Arabic"); },
         [&] { return st->fontFamily() == "Traditional Arabic"; }},
        {"fontPosture", [&] { nt->setFontPosture(rt::FontPosture::Italic); },
         [&] { return st->fontPosture() == rt::FontPosture::Italic; }},
        {"fontSize", [&] { nt->setFontSize(19); }, [&] { return st->fontSize() == 19; }},
        {"fontWeight", [&] { nt->setFontWeight(rt::FontWeight::Bold); },
         [&] { return st->fontWeight() == rt::FontWeight::Bold; }},
        {"locale", [&] { nt->setLocale("ar"); }, [&] { return st->locale() == "ar"; }},
        {"maxChars", [&] { nt->setMaxChars(7); }, [&] { return st->maxChars() == 7; }},
        {"restrict", [&] { nt->setRestrict("0-9"); }, [&] { return st->restrict() == "0-9"; }},
        {"returnKeyLabel", [&] { nt->setReturnKeyLabel(rt::ReturnKeyLabel::Search); },
         [&] { return st->returnKeyLabel() == rt::ReturnKeyLabel::Search; }},
        {"softKeyboardType", [&] { nt->setSoftKeyboardType(rt::SoftKeyboardType::Number); },
         [&] { return st->softKeyboardType() == rt::SoftKeyboardType::Number; }},
        {"textAlign", [&] { nt->setTextAlign(rt::TextFormatAlign::Right); },
         [&] { return st->textAlign() == rt::TextFormatAlign::Right; }},
        {"text", [&] { nt->setText("مرحبا"); }, [&] { return st->text() == "مرحبا" && nt->text() == "مرحبا"; }},
        {"selectRange", [&] { nt->selectRange(0, 9999); },
         [&] { return nt->selectionAnchorIndex() == 0 && nt->selectionActiveIndex() == st->selectionActiveIndex(); }},
        {"visible", [&] { nt->setVisible(false); }, [&] { return !st->visible() && !nt->visible(); }},
    };
    // The cases share one wrapper and run in order. Each value has to differ from the one already
    // there, or the first expectation fails. That makes selectRange depend on the text case before
    // it: in an empty field the anchor is 0 from the start, and the range would seem to have
    // arrived.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.arrived());
        c.set();
        EXPECT_TRUE(c.arrived());
    }
}

TEST_F(NativeTextTest, PositionIsInStageCoordinatesWhateverTheParent) {
    auto parent = std::make_shared<rt::Sprite>();
    parent->setX(100);
    parent->setY(50);
    stage->addChild(parent);
    auto nt = std::make_shared<NativeText>();
    parent->addChild(nt);
    nt->setBorderThickness(2);
    nt->setWidth(200);
    nt->setX(30);
    nt->setY(40);
    // The parent stands at 100, 50, but the wrapper's x of 30 is taken as a stage position: 30 + 2
    // for the border, not 132.
    EXPECT_EQ(nt->st->viewPort().x, 32);
    EXPECT_EQ(nt->st->viewPort().y, 42);
    // The border frames the field where it is on the stage.
    const rt::Rectangle border = nt->getBounds(stage.get());
    // The outline is 200 - 2 = 198 wide and starts at 30; a stroke 2 thick reaches 1 px beyond it
    // on either side, from 29 to 229. These are stage coordinates, so the parent's offset must
    // have been cancelled for the border too.
    EXPECT_NEAR(border.x, 29, 0.01);
    EXPECT_NEAR(border.y, 39, 0.01);
    EXPECT_NEAR(border.width, 198 + 2, 0.01);

    // A tween or other property access lays it out too.
    nt->setNumberProperty("x", 60);
    EXPECT_EQ(nt->st->viewPort().x, 62);
    EXPECT_EQ(nt->numberProperty("width"), 200);
}

TEST_F(NativeTextTest, BorderSetBackToZeroGoesAway) {
    auto nt = onStage();
    nt->setWidth(100);
    nt->setBorderThickness(3);
    nt->setBorderColor(0xFF0000);
    nt->setBorderCornerSize(8);
    EXPECT_FALSE(nt->graphics().empty());
    nt->setBorderThickness(0);
    EXPECT_TRUE(nt->graphics().empty());
}

TEST_F(NativeTextTest, NegativeWidthIsZero) {
    auto nt = onStage();
    nt->setBorderThickness(4);
    // Two limits are needed: the width stops at 0, and 0 - 2.5 x 4 = -10 must not reach the
    // viewport.
    nt->setWidth(-50);
    EXPECT_EQ(nt->width(), 0);
    EXPECT_EQ(nt->st->viewPort().width, 0);  // not below nothing
}

TEST_F(NativeTextTest, NativeEventsAreListenedToOnTheField) {
    auto nt = onStage();
    int keyUps = 0, clicks = 0;
    const rt::ListenerId keyUp = nt->addEventListener(rt::KeyboardEvent::KEY_UP, [&](rt::Event&) { ++keyUps; });
    nt->addEventListener(rt::MouseEvent::CLICK, [&](rt::Event&) { ++clicks; });
    EXPECT_TRUE(nt->st->hasEventListener(rt::KeyboardEvent::KEY_UP));
    EXPECT_FALSE(nt->st->hasEventListener(rt::MouseEvent::CLICK));
    // The qualified call skips the wrapper's own version and asks the display object itself, where
    // the click listener has to be.
    EXPECT_TRUE(nt->rt::Sprite::hasEventListener(rt::MouseEvent::CLICK));

    std::string typed;
    nt->on<rt::KeyboardEvent>(rt::KeyboardEvent::KEY_DOWN,
                              [&](rt::KeyboardEvent& e) { typed += std::to_string(e.keyCode()); });
    nt->assignFocus();
    auto router = rt::InputRouter::of(stage);
    router->keyDown(rt::Keyboard::letter('a'), 'a');
    router->keyUp(rt::Keyboard::letter('a'), 'a');
    EXPECT_EQ(keyUps, 1);
    // This is the code of the key, not 97, the character code of a small a.
    EXPECT_EQ(typed, "65");

    // The id was given out for a listener on the field, and the wrapper has to find it there. A
    // second removal finds nothing.
    EXPECT_TRUE(nt->removeEventListener(keyUp));
    router->keyUp(rt::Keyboard::letter('a'), 'a');
    EXPECT_EQ(keyUps, 1);
    EXPECT_FALSE(nt->removeEventListener(keyUp));
}

// Callers that hold the wrapper as a display object (a dialog's list of parts, a tween) get the
// same field as those that hold a NativeText.
TEST_F(NativeTextTest, WorksTheSameThroughABaseReference) {
    auto nt = onStage(2);
    nt->setFontSize(20);
    // The calls below go through the base type, so they reach the wrapper's behaviour only if the
    // base declares them virtual. A member merely hidden by the wrapper would pass the tests above
    // and fail here.
    rt::DisplayObject& base = *nt;
    int keyUps = 0, keyDowns = 0, clicks = 0;
    const rt::ListenerId keyUp = base.addEventListener(rt::KeyboardEvent::KEY_UP, [&](rt::Event&) { ++keyUps; });
    base.on<rt::KeyboardEvent>(rt::KeyboardEvent::KEY_DOWN, [&](rt::KeyboardEvent&) { ++keyDowns; });
    base.addEventListener(rt::MouseEvent::CLICK, [&](rt::Event&) { ++clicks; });
    EXPECT_TRUE(nt->st->hasEventListener(rt::KeyboardEvent::KEY_UP));
    EXPECT_FALSE(nt->st->hasEventListener(rt::MouseEvent::CLICK));
    nt->assignFocus();
    auto router = rt::InputRouter::of(stage);
    router->keyDown(rt::Keyboard::letter('a'), 'a');
    router->keyUp(rt::Keyboard::letter('a'), 'a');
    EXPECT_EQ(keyUps, 1);
    EXPECT_EQ(keyDowns, 1);
    EXPECT_TRUE(base.removeEventListener(keyUp));
    router->keyUp(rt::Keyboard::letter('a'), 'a');
    EXPECT_EQ(keyUps, 1);

    base.setWidth(300.6);
    base.setX(40);
    base.setY(70);
    const double f = qqqHeight(rt::FontRegistry::kFallbackFamily, 20);
    EXPECT_EQ(base.width(), 300);
    EXPECT_EQ(base.height(), std::floor(f * 2 + 4));
    EXPECT_EQ(nt->st->viewPort(), rt::Rectangle(40, 70, 300, std::floor((2 * f - 20) * 2 + 0.5)));
    base.setHeight(500);
    EXPECT_EQ(base.height(), std::floor(f * 2 + 4));

    // Tweens and layout code reach the same members by name.
    EXPECT_TRUE(base.setNumberProperty("x", 15));
    EXPECT_EQ(nt->st->viewPort().x, 15);
    EXPECT_EQ(base.numberProperty("height"), std::floor(f * 2 + 4));

    base.setVisible(false);
    EXPECT_FALSE(nt->st->visible());
    base.setVisible(true);
    EXPECT_TRUE(nt->st->visible());
}

// The way a prompt closes: on a key release it takes the input away and lets it go.
TEST_F(NativeTextTest, AKeyListenerMayDropTheWrapper) {
    auto nt = onStage();
    std::string read;
    // Taking the wrapper off the stage and emptying the test's pointer, which is captured by
    // reference, drops the references held here while the key event is still being dispatched. The
    // text has to be read first, since nt is null afterwards.
    nt->addEventListener(rt::KeyboardEvent::KEY_UP, [&](rt::Event&) {
        read = nt->text();
        stage->removeChild(nt);
        nt.reset();
    });
    nt->assignFocus();
    rt::TextInputBackend::current().commit("query");
    rt::InputRouter::of(stage)->keyUp(rt::Keyboard::ENTER, 13);
    EXPECT_EQ(read, "query");
    EXPECT_EQ(nt, nullptr);
    EXPECT_EQ(stage->numChildren(), 0);
    EXPECT_TRUE(stage->softKeyboardRect().isEmpty());
}

TEST_F(NativeTextTest, ChangeEventsComeFromTyping) {
    auto nt = onStage();
    int changes = 0;
    nt->addEventListener(rt::Event::CHANGE, [&](rt::Event&) { ++changes; });
    // The commit names no field, so the text goes to the one that has the focus. Both letters come
    // in one commit and count as one change.
    nt->assignFocus();
    rt::TextInputBackend::current().commit("hi");
    EXPECT_EQ(nt->text(), "hi");
    EXPECT_EQ(changes, 1);
}

TEST_F(NativeTextTest, AttachedOnAddedDisposedOnRemoval) {
    auto holder = std::make_shared<rt::Sprite>();
    auto nt = std::make_shared<NativeText>(4);
    holder->addChild(nt);
    // The holder is itself off the stage, so being added to it attaches nothing. What counts is
    // reaching the stage, even through an ancestor.
    EXPECT_EQ(nt->st->stage(), nullptr);
    stage->addChild(holder);
    EXPECT_EQ(nt->st->stage(), stage);
    EXPECT_EQ(nt->st->view()->stage(), stage);
    nt->assignFocus();
    EXPECT_TRUE(nt->st->hasFocus());

    nt->setText("kept");
    stage->removeChild(holder);
    EXPECT_TRUE(nt->st->disposed());
    EXPECT_FALSE(nt->st->hasFocus());
    EXPECT_EQ(nt->st->view()->stage(), nullptr);
    EXPECT_TRUE(stage->softKeyboardRect().isEmpty());
    EXPECT_EQ(nt->text(), "kept");  // still readable after the prompt closed

    stage->addChild(holder);  // one appearance only
    EXPECT_EQ(nt->st->stage(), nullptr);
}

TEST_F(NativeTextTest, FreezeShowsAPictureInPlaceOfTheField) {
    auto nt = onStage();
    nt->setBorderThickness(2);
    nt->setWidth(120);
    nt->setX(20);
    nt->setY(30);
    nt->setText("frozen");
    // The wrapper may have children of its own, so the picture is looked for at the index after
    // them, and later counts are compared with this one.
    const int children = nt->numChildren();

    nt->unfreeze();  // nothing to undo
    EXPECT_TRUE(nt->st->visible());
    EXPECT_EQ(nt->numChildren(), children);

    nt->freeze();
    nt->freeze();  // once is enough
    ASSERT_EQ(nt->numChildren(), children + 1);
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(nt->getChildAt(children));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(nt->st->visible());
    EXPECT_TRUE(nt->frozen());
    // The picture is a child of the wrapper, so it stands one border in, at 2, 2, while the
    // viewport itself is at 22, 32 on the stage.
    EXPECT_EQ(picture->x(), 2);
    EXPECT_EQ(picture->y(), 2);
    EXPECT_EQ(picture->bitmapData()->width(), std::lround(nt->st->viewPort().width));
    EXPECT_EQ(picture->bitmapData()->height(), std::lround(nt->st->viewPort().height));

    nt->unfreeze();
    EXPECT_EQ(nt->numChildren(), children);
    EXPECT_TRUE(nt->st->visible());
    EXPECT_FALSE(nt->frozen());
}

TEST_F(NativeTextTest, FreezeNeedsAViewport) {
    // Both cases have an empty viewport, the first because layout needs a stage. Freezing then
    // does nothing, and the field must not be left hidden without a picture in its place.
    auto offStage = std::make_shared<NativeText>();
    offStage->freeze();
    EXPECT_FALSE(offStage->frozen());
    auto narrow = onStage();  // width 0: an empty viewport
    narrow->freeze();
    EXPECT_FALSE(narrow->frozen());
    EXPECT_TRUE(narrow->st->visible());
}

}  // namespace
}  // namespace zentrik
