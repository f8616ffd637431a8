/*
 * Tests a banner that slides in at the stage's edge, stays for a time or until told to go, and
 * slides out again. show builds the banner off stage, and a second show lets the old banner leave
 * before the new one comes in. Text wider than the stage scrolls, and the scroll then decides how
 * long the banner stays. The waits add up along one clock, so each check depends on those before
 * it.
 */
#include "shell/Notifier.h"

#include "runtime/animation/Tween.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/text/TextField.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

// The test skin's banner is 40 high; its text field auto-sizes.
class NotifierTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ntf = std::make_unique<Notifier>(mg());
    }
    void TearDown() override {
        // The notifier was made from mg() after the base set it up, so it has to go before the
        // base tears that down.
        ntf.reset();
        ScreenTest::TearDown();
    }
    double bannerY() const { return ntf->container()->y(); }
    // There is no container before the first show, hence the null check.
    bool onStage() const { return ntf->container() && ntf->container()->stage(); }
    // A text `extra` px wider than the stage.
    std::string wideText(double extra) {
        std::string text = "x";
        rt::TextField probe;
        probe.setAutoSize(rt::TextFieldAutoSize::Left);
        probe.setDefaultTextFormat(std::dynamic_pointer_cast<rt::TextField>(
                                       std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg().newInstance("NotifierMessage", mg().designDomain))
                                           ->getChildByName("messageTxt"))
                                       ->defaultTextFormat());
        // The probe uses the format of the skin's own message field, so the width measured here
        // matches the banner's. Adding one letter at a time overshoots the wanted width by less
        // than one letter.
        do {
            text += "x";
            probe.setText(text);
        } while (probe.width() < kStageW + extra);
        return text;
    }
    std::unique_ptr<Notifier> ntf;
};

TEST_F(NotifierTest, ATimedMessageSlidesUpStaysAndSlidesAway) {
    ntf->hide();  // before any show: nothing
    ntf->show("Saved", 2);
    ASSERT_TRUE(onStage());
    EXPECT_EQ(bannerY(), kStageH) << "starts below the stage";
    wait(200);
    EXPECT_GT(bannerY(), kStageH - 40);
    EXPECT_LT(bannerY(), kStageH);
    wait(200);
    EXPECT_EQ(bannerY(), kStageH - 40);
    EXPECT_EQ(ntf->container()->getChildByName("bg")->width(), kStageW);
    EXPECT_FALSE(ntf->container()->mouseEnabled());
    // 200 + 200 + 1599 is 1999 ms, the last moment before the 2 s are up; 602 ms more passes the
    // end of the 0.6 s slide out. The 2 s thus include the slide in.
    wait(1599);
    EXPECT_EQ(bannerY(), kStageH - 40) << "out until 2 s after the call";
    wait(601 + 1);
    EXPECT_FALSE(onStage()) << "gone 0.6 s later";
}

TEST_F(NotifierTest, WithoutATimeItStaysUntilHideOrTheNextShow) {
    ntf->show("One");
    wait(10000);
    EXPECT_TRUE(ntf->shown());
    ntf->show("Two");
    wait(400);
    EXPECT_GT(bannerY(), kStageH - 40) << "the old message slides away first";
    wait(400);
    EXPECT_EQ(bannerY(), kStageH - 40);
    EXPECT_EQ(std::dynamic_pointer_cast<rt::TextField>(ntf->element())->text(), "Two");
    ntf->hide();
    wait(700);
    EXPECT_FALSE(onStage());
}

TEST_F(NotifierTest, TopBannersComeDownFromAbove) {
    ntf->show("Up here", 0, Notifier::Position::Top);
    EXPECT_EQ(bannerY(), -40);
    wait(400);
    EXPECT_EQ(bannerY(), 0);
}

TEST_F(NotifierTest, AWideMessageScrollsAndItsTimeFollowsTheScroll) {
    struct Case {
        double extra;
        double scrollSeconds;  // without the extra second
    };
    // Each excess pixel takes 0.05 s, with a minimum of 3.5 s: 300 px give 15 s, while 20 px would
    // give 1 s and are raised to 3.5.
    for (const Case& c : {Case{300, 15}, Case{20, 3.5}}) {
        SCOPED_TRACE(c.extra);
        ntf->show(wideText(c.extra), 5);
        const double excess = ntf->element()->parent()->width() - kStageW;
        const double seconds = std::max(excess * 0.05, 3.5);
        EXPECT_NEAR(seconds, c.scrollSeconds, 0.8);
        EXPECT_DOUBLE_EQ(ntf->element()->x(), excess + 50) << "starts beyond its leading edge";
        auto tweens = rt::Tween::tweensOf(ntf->element().get());
        ASSERT_EQ(tweens.size(), 1u);
        // The scroll runs one second longer than the banner stays, so the text is still moving
        // while the banner slides out.
        EXPECT_DOUBLE_EQ(tweens[0]->duration(), seconds + 1);
        wait(seconds * 1000 - 5);
        EXPECT_TRUE(ntf->shown()) << "the scroll time replaces the 5 s";
        wait(10);
        EXPECT_FALSE(ntf->shown());
        // Lets the old banner leave completely, or the next show would wait for it and the timing
        // would be off.
        wait(1000);
    }
}

TEST_F(NotifierTest, ASymbolShowsAsHighAsTheTextInItsColour) {
    ntf->show(mg().getClass("NoticeMark", mg().designDomain));
    auto text = std::dynamic_pointer_cast<rt::TextField>(
        std::dynamic_pointer_cast<rt::DisplayObjectContainer>(ntf->container()->getChildByName("message"))->getChildByName("messageTxt"));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->visible());
    ASSERT_NE(ntf->element(), text);
    // The hidden text field still serves as the measure to which the symbol is scaled.
    EXPECT_NEAR(ntf->element()->height(), text->height(), 0.01);
    const rt::ColorTransform& tint = ntf->element()->colorTransform();
    // A multiplier of 0 discards the symbol's own red, and the offset then supplies the value: 0 *
    // red + 0xFF.
    EXPECT_EQ(tint.redMultiplier, 0);
    EXPECT_EQ(tint.redOffset, 0xFF);
    EXPECT_EQ(tint.greenOffset, 0xCC);
    EXPECT_EQ(tint.blueOffset, 0x00);
}

}  // namespace
}  // namespace shell::test
