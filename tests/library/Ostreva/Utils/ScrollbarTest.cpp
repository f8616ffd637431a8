/*
 * Drives ostreva::Scrollbar with simulated presses, moves, wheel turns and frames, and checks
 * where the content and the bar's parts end up. The fixture puts a skinned bar on the scene's
 * holder; activate then builds content and mask and ties the bar to them, which has to come before
 * any scrolling. Content moves to negative positions as it scrolls, while goTo takes the distance
 * as a positive number. Two tests run the zentrik bar beside this one to fix where they agree and
 * where they differ.
 */
#include "library/Ostreva/Utils/Scrollbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Zentrik/UI/Scrollbar.h"
#include "runtime/animation/Easing.h"
#include "tests/library/ScrollTestScene.h"

namespace {

using widgets::test::EventLog;
using widgets::test::ScrollScene;
using Bar = ostreva::Scrollbar;

// The skin "ThumbsScrollbarSkin": a horizontal bar, buttons 15 long and 10 thick.
class OstrevaScrollbarTest : public ScrollScene {
protected:
    void SetUp() override {
        ScrollScene::SetUp();
        bar = Bar::create(skin("ThumbsScrollbarSkin"));
        holder->addChild(bar);
        // The bar looks for the stage on its first frame with a parent and hooks the wheel there,
        // so the frame must come after addChild.
        frame();
    }
    // A row of thumbnails 1000 wide under a 400 x 60 mask at the holder's origin.
    void activate(Bar::Options o, double width = 1000) {
        makeScene(width, 60, 400, 60);
        o.horizontal = true;
        bar->activate(content, mask, o);
    }
    // The bar below the mask at y 60: btnUp from x 0, btnDown at 385, track between.
    void click(double x) {
        press(x, 65);
        release(x, 65);
    }

    std::shared_ptr<Bar> bar;
};

TEST_F(OstrevaScrollbarTest, ThumbnailStripSetupGlidesWithTheFinger) {
    const rt::Easing ease(rt::Easing::Family::Quad, rt::Easing::Mode::Out);
    Bar::Options o;
    o.mobile = true;
    o.resetLocation = true;
    o.rtl = true;
    o.distance = 3;
    o.bottomPadding = 40;
    o.extend = 20;
    o.mouseScroll = true;
    o.easing = Bar::Easing{0.2, ease};
    activate(o);
    EXPECT_EQ(content->x(), -640);  // at its end: 400 - 1000 - 40
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(bar->y(), 63);
    EXPECT_EQ(bar->x(), -20);
    EXPECT_EQ(bar->btnDown()->x(), 425);  // 400 - 15 + 20 + 20

    EventLog log(*bar, {Bar::ONSCROLL});
    press(200, 30);
    move(300, 30);
    EXPECT_TRUE(bar->dragged());
    EXPECT_DOUBLE_EQ(bar->contentTarget(), -540);
    EXPECT_EQ(content->x(), -640);  // the glide's first step stands at its source
    // Ten frames outlast the 0.2 glide. Only 7 scroll events are logged, fewer than the frames
    // run, because they stop once the content has arrived.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(content->x(), -540);
    EXPECT_EQ(log.count(Bar::ONSCROLL), 7u);
    release(300, 30);
    // Letting go does not clear the flag, so it can still be read after the release.
    EXPECT_TRUE(bar->dragged());
}

TEST_F(OstrevaScrollbarTest, ButtonsTrackAndScrubOnTheDesktop) {
    activate({});
    EXPECT_TRUE(bar->visible());
    click(392);  // btnDown
    EXPECT_EQ(content->x(), -20);
    click(7);  // btnUp
    EXPECT_EQ(content->x(), 0);
    click(300);  // the track, beyond the scrub
    EXPECT_EQ(content->x(), -60);
    press(bar->scrub()->x() + 5, 65);
    // The move goes far beyond the track to test the limit. The content stops at -620, which is 20
    // past the bare end of 400 - 1000 = -600.
    move(bar->scrub()->x() + 5 + 1000, 65);
    EXPECT_EQ(content->x(), -620);
    release(0, 0);
}

TEST_F(OstrevaScrollbarTest, SameResultsAsTheSidePanelBarWithTheMaskAtZero) {
    auto twin = zentrik::Scrollbar::create(skin("ThumbsScrollbarSkin"));
    auto twinContent = std::make_shared<rt::Sprite>();
    twinContent->graphics().beginFill(0);
    twinContent->graphics().drawRect(0, 0, 1000, 60);
    activate({});
    zentrik::Scrollbar::Options o;
    o.horizontal = true;
    twin->activate(twinContent, mask, o);
    // The targets cover a place before the start, one in the middle, a fraction near the end and
    // one far past it, so the limits are compared as well as the plain positions.
    for (double target : {50.0, -100.0, -599.5, -2000.0}) {
        bar->updateLayout(target);
        twin->updateLayout(target);
        EXPECT_EQ(bar->contentTarget(), twin->contentTarget()) << target;
        EXPECT_EQ(bar->scrub()->x(), twin->scrub()->x()) << target;
    }
    for (double position : {0.0, 250.0, 900.0}) {
        bar->goTo(position);
        twin->goTo(position);
        EXPECT_DOUBLE_EQ(content->x(), twinContent->x()) << position;
    }
}

TEST_F(OstrevaScrollbarTest, FittingContentWithTheMaskAtZeroHides) {
    // The log must listen before activate, since the bar hides during that call. Content 300 wide
    // fits the 400 mask, so one hide and no show is expected.
    EventLog log(*bar, {Bar::HIDDEN, Bar::SHOWN});
    activate({}, 300);
    EXPECT_EQ(bar->contentTarget(), 0);
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"onHide"}));
    bar->goTo(100);
    EXPECT_EQ(content->x(), 0);
}

TEST_F(OstrevaScrollbarTest, NeverRoundsAndAlwaysStandsRightOfAVerticalMask) {
    Bar::Options o;
    o.snap = true;
    o.attachOpposite = true;
    makeScene(100, 580, 100, 300);
    bar->activate(content, mask, o);
    EXPECT_EQ(bar->x(), 100);
    // With snap on, the fraction of -10.25 must still survive; attachOpposite likewise has no
    // effect on the x of 100 above.
    bar->updateLayout(-10.25);
    EXPECT_EQ(content->y(), -10.25);
    o.position = "center";
    bar->activate(content, mask, o);
    EXPECT_EQ(bar->x(), 92.5);  // half of the 15 thick bar, leftwards
}

TEST_F(OstrevaScrollbarTest, KillUnhooksPressesButTheWheelAndDirectCallsGoOn) {
    const rt::Easing ease(rt::Easing::Family::Quad, rt::Easing::Mode::Out);
    Bar::Options o;
    o.easing = Bar::Easing{0.2, ease};
    activate(o);
    bar->updateLayout(-100);  // a glide under way
    frame();
    bar->kill();
    // kill does not stop a glide that has begun: the content still arrives at -100.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(content->x(), -100);

    click(392);
    click(300);
    press(bar->scrub()->x() + 5, 65);
    move(bar->scrub()->x() + 200, 65);
    release(0, 0);
    // Without these frames a glide wrongly started by the clicks or the drag would not have moved
    // the content yet, and the check would pass unnoticed.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(content->x(), -100);

    wheel(200, 30, -1);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(content->x(), -120) << "the wheel still scrolls";

    bar->goTo(300);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_DOUBLE_EQ(content->x(), -300);
    EXPECT_TRUE(bar->activated());
}

TEST_F(OstrevaScrollbarTest, KillInTouchModeUnhooksTheContentDrag) {
    Bar::Options o;
    o.mobile = true;
    activate(o);
    bar->kill();
    press(200, 30);
    // The drag goes left because content at 0 has more to show only in that direction; a drag to
    // the right could leave it at 0 even with the hook in place.
    move(100, 30);
    release(100, 30);
    EXPECT_EQ(content->x(), 0);
    EXPECT_FALSE(bar->dragged());
}

// The side panel's bar waits for the stage as long as it takes; this one only for its first parent.
TEST_F(OstrevaScrollbarTest, WheelHookedOnlyWhenOnTheStageAtTheFirstParentedFrame) {
    struct Case {
        bool thumbnails;
        bool parentOnStage;
        double scrolled;
    };
    for (const Case& c : {Case{true, true, -20}, Case{true, false, 0}, Case{false, false, -20}}) {
        SCOPED_TRACE(testing::Message() << c.thumbnails << " " << c.parentOnStage);
        std::shared_ptr<zentrik::ScrollbarBase> b;
        if (c.thumbnails)
            b = Bar::create(skin("ThumbsScrollbarSkin"));
        else
            b = zentrik::Scrollbar::create(skin("ThumbsScrollbarSkin"));
        auto box = std::make_shared<rt::Sprite>();
        box->setX(ScrollScene::kHolderX);
        box->setY(ScrollScene::kHolderY + 100);
        box->addChild(b);
        if (c.parentOnStage) stage->addChild(box);
        // This is the bar's first frame with a parent. In the second case the box is not on the
        // stage yet, so the thumbnail bar gives up the wheel for good, while the side panel's bar
        // in the third case still finds the stage one frame later.
        frame();
        stage->addChild(box);
        frame();
        auto c2 = std::make_shared<rt::Sprite>();
        c2->graphics().beginFill(0);
        c2->graphics().drawRect(0, 0, 1000, 60);
        auto m2 = std::make_shared<rt::Shape>();
        m2->graphics().beginFill(0);
        m2->graphics().drawRect(0, 0, 400, 60);
        box->addChild(c2);
        box->addChild(m2);
        zentrik::ScrollbarBase::Options o;
        o.horizontal = true;
        b->activate(c2, m2, o);
        input->wheel(ScrollScene::kHolderX + 200, ScrollScene::kHolderY + 130, -1);
        EXPECT_EQ(c2->x(), c.scrolled);
        // The next case puts its box at the same spot, so this one has to leave before the wheel
        // turns there again.
        stage->removeChild(box);
    }
}

}  // namespace
