/*
 * Drives the zoom controls through a running engine: close button, its background, slider and pan
 * mode icons. A test calls start() with an asset library, then zoomIn(), which zooms page 3 and
 * moves the virtual clock until the controls have slid in. After that it sends mouse input in
 * stage coordinates and reads the page's scale, the icons and the journal. The journal is shared
 * by the root's zoom events and the fake page renderer, so the order of entries shows what
 * happened when. Options, parameters and library files have to be set before the zoom that uses
 * them.
 */
#include "engine/page/ZoomControls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/page/PageZoom.h"
#include "runtime/input/InputInjector.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

// The engine's own zoom artwork; page 3 (600 x 800) in the root at scale 0.5, a 1000 x 700 frame.
class ZoomControlsTest : public EngineTest {
protected:
    // `repository`: the asset library's module.xml; empty: the engine's own.
    void start(const std::string& repository = "") {
        book.storeConfigXml();
        // The library file is written before startEngine, so the engine starts with the symbols
        // this test wants.
        writeFile(book.file("Repository.dat") / "module.xml",
                  repository.empty() ? readFile(fixtures().parent_path().parent_path() / "assets" / "engine" /
                                                "Repository" / "module.xml")
                                     : repository);
        ASSERT_TRUE(startEngine(options(book)));
        for (const char* type : {CXAPI::ZOOMED, CXAPI::ZOOM_COMPLETE})
            root->addEventListener(type, [this](rt::Event& e) { journal->push_back(e.type()); });
        page = root->getPage(3);
        // The fake renderer replaces the page's own one before any zoom and writes into the same
        // journal as the listeners above, with the page number in its entries.
        page->pageInter = std::make_shared<FakePageRenderer>(3, journal);
        root->addChild(page);
        page->setScaleX(0.5);
        page->setScaleY(0.5);
        // The page was added to the root by hand, so the list of displayed pages is set by hand
        // too.
        Page::displayedPages = {page};
        input = std::make_unique<rt::InputInjector>(stage);
    }
    void zoomIn(double factor) {
        // A failed ASSERT leaves just this helper, and the calling test goes on with its next
        // line.
        ASSERT_FALSE(root->zoom(3, rt::ValueObject{{"factor", factor}}).isNullish());
        rt::Scheduler::instance().advance(1300);  // zoom-in and the controls' slide
        ASSERT_EQ(PageZoom::State::Scaled, page->pz->state);
    }
    void advance(double ms) { rt::Scheduler::instance().advance(ms); }
    ZoomControls& controls() { return page->pz->controls; }
    std::shared_ptr<rt::DisplayObject> sliderPart(const char* name) { return controls().zoomSlider->getChildByName(name); }
    std::string percent() { return std::dynamic_pointer_cast<rt::TextField>(sliderPart("percentTxt"))->text(); }
    // The mode icon that shows "on".
    std::string litMode() {
        // Names of lit icons are joined, so two lit at once would give a string such as
        // "autopause" and fail the comparison. None lit gives an empty string. modeIcons() must
        // not be null here.
        std::string lit;
        for (const char* name : {"auto", "pause", "drag"}) {
            auto icon = std::dynamic_pointer_cast<rt::MovieClip>(controls().modeIcons()->getChildByName(name));
            if (icon && icon->currentFrameLabel() == "on") lit += name;
        }
        return lit;
    }
    rt::Point centreOf(const rt::DisplayObject& o) {
        // The bounds are taken in the stage's coordinates because the injector's clicks and
        // presses are given in them.
        const rt::Rectangle r = o.getBounds(stage.get());
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    TempBook book{"basic"};
    std::shared_ptr<Page> page;
    std::unique_ptr<rt::InputInjector> input;
};

// The parameter is the bar's resting y in stage pixels, run once at the very top edge and once 20
// px below it.
class ZoomControlsOffsetTest : public ZoomControlsTest, public ::testing::WithParamInterface<double> {};

TEST_P(ZoomControlsOffsetTest, TheBarRestsAtTheTopCentredOnTheFrameAndLeavesAgain) {
    const double offset = GetParam();
    {
        start();
        mg().options.set("zoomBarOffsetY", offset);
        zoomIn(2);
        ZoomControls& c = controls();
        ASSERT_TRUE(c.closeBtn && c.closeBG && c.zoomSlider && c.modeIcons());
        const double button = c.closeBtn->width();
        // The frame is 1000 wide, so its middle is 500. A button 40 wide would stand at 480, with
        // the slider starting at its right edge, 520, and the icons ending 100 px left of 480.
        // Positions are rounded to whole pixels.
        EXPECT_EQ(std::round(500 - button / 2), c.closeBtn->x());
        EXPECT_EQ(std::round(500 - c.closeBG->width() / 2), c.closeBG->x());
        EXPECT_EQ(std::round(500 + button / 2), c.zoomSlider->x());
        EXPECT_EQ(std::round(500 - button / 2 - c.modeIcons()->width() - 100), c.modeIcons()->x());
        // The casts give the list's elements one type, which the braced list needs for its element
        // type to be deduced.
        for (const auto& control : {c.closeBtn, c.closeBG, std::shared_ptr<rt::DisplayObject>(c.zoomSlider),
                                    std::shared_ptr<rt::DisplayObject>(c.modeIcons())}) {
            EXPECT_EQ(stage.get(), control->parent().get());
            EXPECT_NEAR(offset, control->y(), 1e-9);
        }
        EXPECT_EQ("auto", litMode());

        root->closeZoom();
        // At 300 ms the bar is still sliding up. By 700 ms it is off the stage, but the controls
        // object still holds the parts, so their parent can be read.
        advance(300);
        EXPECT_LT(c.closeBtn->y(), offset);
        advance(400);
        for (const auto& control : {c.closeBtn, c.closeBG, std::shared_ptr<rt::DisplayObject>(c.zoomSlider),
                                    std::shared_ptr<rt::DisplayObject>(c.modeIcons())})
            EXPECT_EQ(nullptr, control->parent());
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, ZoomControlsOffsetTest, ::testing::Values(0.0, 20.0));

TEST_F(ZoomControlsTest, TheSliderRunsFromSevenTenthsToOneAndSevenTenthsOfTheTarget) {
    start();
    zoomIn(2);
    auto bg = sliderPart("bg"), head = sliderPart("head");
    // The slider covers 0.7 to 1.7 times the zoom target. The target itself lies (1 - 0.7) / (1.7
    // - 0.7) = 0.3 along it, so the head starts at 30%.
    EXPECT_NEAR(bg->x() + 0.3 * (bg->width() - head->width()), head->x(), 1e-9);
    EXPECT_EQ("30%", percent());

    struct Case {
        double stageX;
        double scale;
        // Both positions lie far outside the track and are clamped to its ends. The range stays
        // tied to the first target of 2: 0.7 * 2 = 1.4 and 1.7 * 2 = 3.4, even though the first
        // drag has already changed targetFactor to 1.4.
        const char* text;
    } cases[] = {{-1000, 1.4, "0%"}, {5000, 3.4, "100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The grip is measured again in each round because the previous drag moved the head.
        const rt::Point grip = centreOf(*head);
        input->press(grip.x, grip.y);
        EXPECT_TRUE(page->pz->disablePanTween);
        input->move(c.stageX, grip.y);
        EXPECT_NEAR(c.scale, page->scaleX(), 1e-9);
        EXPECT_NEAR(c.scale, page->pz->targetFactor, 1e-9);
        EXPECT_EQ(c.text, percent());
        // Entries from before the release are cut off here, so an earlier "zoomIn 3" can't satisfy
        // the check.
        const size_t from = journal->size();
        input->release(c.stageX, grip.y);
        EXPECT_FALSE(page->pz->disablePanTween);
        // The renderer hears of the new zoom about 700 ms after the release: not yet at 699 ms,
        // but at 701 ms.
        advance(699);
        EXPECT_TRUE(since(from).empty() || since(from).back() != "zoomIn 3");
        advance(2);
        EXPECT_EQ("zoomIn 3", since(from).back());
    }
    EXPECT_NEAR(bg->x() + bg->width(), head->x(), 1e-9);  // past the track's end by its width
}

TEST_F(ZoomControlsTest, TheIconsShowThePanMode) {
    start();
    zoomIn(2);
    input->click(500, 600);
    EXPECT_EQ("pause", litMode());
    advance(300);
    input->press(500, 600);
    input->move(450, 500);
    // The drag icon shows just while the button is held and moving. The release goes back to
    // "pause", the mode set by the click before, and not to "auto".
    EXPECT_EQ("drag", litMode());
    input->release(450, 500);
    EXPECT_EQ("pause", litMode());
}

TEST_F(ZoomControlsTest, ARegionThatFitsVerticallyShowsNoIcons) {
    start();
    // At 0.8 the page is 800 * 0.8 = 640 high and fits the 700 high frame. At 2 it would be 1600
    // high, which is why the other tests see the icons.
    zoomIn(0.8);
    EXPECT_TRUE(controls().closeBtn && controls().zoomSlider);
    EXPECT_EQ(nullptr, controls().modeIcons());
}

TEST_F(ZoomControlsTest, TheCloseButtonClosesTheZoom) {
    start();
    zoomIn(2);
    const rt::Point centre = centreOf(*controls().closeBtn);
    input->click(centre.x, centre.y);
    // The click changes the state at once, while ZOOM_COMPLETE is journalled only when the closing
    // animation is over.
    EXPECT_EQ(PageZoom::State::Closing, page->pz->state);
    advance(700);
    EXPECT_EQ("ZOOM_COMPLETE", journal->back());
}

TEST_F(ZoomControlsTest, WithoutACloseButtonClassAPlainButtonStillClosesTheZoom) {
    // This library holds a page background and nothing for the zoom controls, so the close button
    // has to come from the fallback.
    start(R"(<module version="1"><symbol name="PageBG"><shape><rect width="10" height="10"/></shape></symbol></module>)");
    root->zoom(3, rt::ValueObject{{"factor", 2}});
    advance(1300);
    EXPECT_FALSE(logged("PageZoom pageScaled err: "));
    EXPECT_TRUE(logged("no class ZoomCloseBtn"));
    ASSERT_TRUE(controls().closeBtn);
    // ZOOMED must arrive once even though the button's class was not found, since hosts wait for
    // it.
    EXPECT_EQ(1, std::count(journal->begin(), journal->end(), "ZOOMED"));
    // The event goes straight to the button, so the test doesn't depend on where the fallback
    // button lies or how large it is.
    controls().closeBtn->dispatchEvent(rt::MouseEvent(rt::MouseEvent::CLICK));
    advance(700);
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
    EXPECT_FALSE(root->getParamVar("busy").toBoolean()) << "the engine is free again";
}

TEST_F(ZoomControlsTest, TheHostsCloseButtonWinsAndMissingArtIsLeftOut) {
    // The library does have a close button, 10 px wide, so the host's button has a rival to win
    // against.
    start(R"(<module version="1"><symbol name="ZoomCloseBtn"><shape><rect width="10" height="10"/></shape></symbol></module>)");
    auto button = std::make_shared<rt::Sprite>();
    button->graphics().beginFill(0);
    button->graphics().drawRect(0, 0, 80, 30);
    root->setParam("zoomCloseBtn", rt::Value(std::static_pointer_cast<rt::DisplayObject>(button)));
    zoomIn(2);
    EXPECT_EQ(button, controls().closeBtn);
    // 500 - 80 / 2 = 460 belongs to the host's 80 px button. The library's 10 px button would
    // stand at 495.
    EXPECT_EQ(460, button->x());
    EXPECT_EQ(nullptr, controls().closeBG);
    EXPECT_EQ(nullptr, controls().zoomSlider);
    EXPECT_EQ(nullptr, controls().modeIcons());
    EXPECT_EQ(1, std::count(journal->begin(), journal->end(), "ZOOMED"));
}

}  // namespace
}  // namespace engine::test
