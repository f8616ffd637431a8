/*
 * Checks the zoom of a page region from the rectangle that defines it to the release of its
 * pixels. A zoom box or the engine's API makes a window of the page, which moves from an overlay
 * group on the page to the stage, grows to its factor, is redrawn more sharply and later returns.
 * One region at a time is current, and the busy parameter is set while it is. The tests step the
 * virtual clock to points inside and just after each animation, so the order of clicks, clock
 * steps and checks matters.
 */
#include "engine/content/items/Zoom.h"

#include <gtest/gtest.h>

#include "engine/page/PageWindow.h"
#include "runtime/display/BitmapData.h"
#include "runtime/filters/GlowFilter.h"
#include "tests/engine/content/ItemsTestSupport.h"
#include "tests/runtime/loading/TestPictures.h"

namespace engine::test {
namespace {

using ZoomItemTest = ItemsTest;

// Negative sizes are turned round first: x 110 with width -100 becomes x 10 with width 100. After
// that the edges differ. A rectangle that hangs over the left or top is moved in at full size,
// while one that hangs over the right or bottom is cut, so 550 + 100 on a page 600 wide leaves 50.
// If nothing is left, the result is empty.
TEST(PageWindowRectangle, IsNormalisedOntoThePage) {
    struct Case {
        const char* name;
        rt::Rectangle given;
        std::optional<rt::Rectangle> expected;
    } cases[] = {
        {"inside", {10, 20, 100, 50}, rt::Rectangle{10, 20, 100, 50}},
        {"drawn right to left", {110, 20, -100, 50}, rt::Rectangle{10, 20, 100, 50}},
        {"drawn bottom to top", {10, 70, 100, -50}, rt::Rectangle{10, 20, 100, 50}},
        {"sticks out on the left: moves on, same size", {-30, 20, 100, 50}, rt::Rectangle{0, 20, 100, 50}},
        {"sticks out on the top", {10, -5, 100, 50}, rt::Rectangle{10, 0, 100, 50}},
        {"sticks out on the right: cut", {550, 20, 100, 50}, rt::Rectangle{550, 20, 50, 50}},
        {"sticks out at the bottom: cut", {10, 780, 100, 50}, rt::Rectangle{10, 780, 100, 20}},
        {"starts past the right edge", {600, 20, 100, 50}, std::nullopt},
        {"starts past the bottom edge", {10, 900, 100, 50}, std::nullopt},
        {"empty", {10, 20, 0, 50}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = PageWindow::adjusted(c.given, 600, 800);
        // Both sides must agree on whether there is a rectangle before either is dereferenced; the
        // empty cases stop at the continue below.
        ASSERT_EQ(c.expected.has_value(), got.has_value());
        if (!got) continue;
        EXPECT_DOUBLE_EQ(c.expected->x, got->x);
        EXPECT_DOUBLE_EQ(c.expected->y, got->y);
        EXPECT_DOUBLE_EQ(c.expected->width, got->width);
        EXPECT_DOUBLE_EQ(c.expected->height, got->height);
    }
}

// The zoom box's bubble enlarges its region as a window of the page, which comes forward with a
// growing glow, is redrawn at its scale 700 ms after the zoom-in, goes back to its place on the
// page when closed, and lets go of its pixels 600 ms later.
TEST_F(ZoomItemTest, TheBubbleZoomsTheBoxRegionAsAPageWindowAndBringsItBack) {
    auto page = show(3);
    auto zoom = itemsOf<Zoom>(page).at(0);
    advance(1600);
    ASSERT_TRUE(zoom->bubbleBtn->visible());
    click(*zoom->bubbleBtn);
    EXPECT_EQ(nullptr, PageZoom::currentRegion()) << "the zoom waits while the bubbles start to shrink";
    // The zoom starts on a later clock step than the click, so even one millisecond is enough to
    // make the region current.
    advance(1);
    auto window = std::dynamic_pointer_cast<PageWindow>(PageZoom::currentRegion());
    ASSERT_TRUE(window);
    EXPECT_EQ(3, window->id);
    EXPECT_DOUBLE_EQ(100, window->window().x);
    EXPECT_DOUBLE_EQ(200, window->w);
    EXPECT_TRUE(root->getParamVar("busy").toBoolean());
    // It started from its place over the page: in the page's overlay group "window".
    auto group = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(page->overlayMC->getChildAt(0));
    ASSERT_TRUE(group);
    // About half of the 0.6 s zoom-in has passed here; the further 400 ms below take it past the
    // end.
    advance(300);
    ASSERT_EQ(PageZoom::State::Scaling, window->pz->state);
    EXPECT_TRUE(std::any_of(window->filters().begin(), window->filters().end(),
                            [](const auto& f) { return std::dynamic_pointer_cast<rt::GlowFilter>(f) != nullptr; }))
        << "a window glows while it comes forward";
    advance(400);
    ASSERT_EQ(PageZoom::State::Scaled, window->pz->state);
    EXPECT_NEAR(2, window->scaleX(), 1e-9) << "the factor is the window's scale in the host container";
    EXPECT_EQ(stage, window->parent());
    EXPECT_EQ(1u, count(CXAPI::ZOOMED));
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(window->mc->rawContent);
    ASSERT_TRUE(picture);
    // The zoom-in has only just ended, so the window still shows its first picture, with one
    // bitmap pixel for each of its 200 page pixels.
    EXPECT_EQ(200, picture->bitmapData()->width());
    advance(700);
    // Fetched again, because the pointer taken above may still refer to the picture from before
    // the redraw. The closing checks below need the current one.
    picture = std::dynamic_pointer_cast<rt::Bitmap>(window->mc->rawContent);
    EXPECT_EQ(400, picture->bitmapData()->width()) << "redrawn with 2 bitmap pixels per page pixel";

    // Another overlay item comes after the window: its old index is kept.
    page->applyOverlayContent(std::make_shared<rt::Sprite>(), "window");
    // Where the window is each time it is taken out of a parent: the host container, then its group.
    std::vector<std::pair<rt::DisplayObjectContainer*, int>> takenFrom;
    // The removal event arrives while the window still has its parent, which is why the parent and
    // index can be read here. After the removal both would be gone.
    window->addEventListener(rt::Event::REMOVED, [&](rt::Event&) {
        auto parent = window->parent();
        takenFrom.emplace_back(parent.get(), parent->getChildIndex(*window));
    });
    root->closeZoom();
    EXPECT_EQ(PageZoom::State::Closing, window->pz->state);
    advance(650);
    EXPECT_EQ(2u, takenFrom.size());
    // If the count above was wrong, this pads or cuts the list to two entries, so the checks below
    // report a failure rather than index past the end.
    takenFrom.resize(2);
    EXPECT_EQ(stage.get(), static_cast<rt::DisplayObject*>(takenFrom[0].first));
    EXPECT_EQ(group.get(), takenFrom[1].first) << "back in its old parent";
    EXPECT_EQ(0, takenFrom[1].second) << "at its old index";
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
    EXPECT_EQ(nullptr, window->parent()) << "back in its group on the page, then taken off";
    EXPECT_EQ(1, group->numChildren());
    EXPECT_EQ(1u, count(CXAPI::ZOOM_COMPLETE));
    EXPECT_FALSE(root->getParamVar("busy").toBoolean());
    EXPECT_TRUE(zoom->bubbleBtn->visible()) << "the bubbles come back";
    // Pixels count as released in either form: the bitmap has dropped its data, or the data is
    // still there but disposed.
    const auto holdsPixels = [&] { return picture->bitmapData() && !picture->bitmapData()->disposed(); };
    EXPECT_TRUE(holdsPixels());
    advance(600);
    EXPECT_FALSE(holdsPixels()) << "the pixels go 600 ms after the close";
}

TEST_F(ZoomItemTest, AWindowAlreadyAtItsTargetScaleIsNotZoomed) {
    auto page = show(3);
    // The page's scale is set to 1 so that it equals the second zoom box's factor. The zoom then
    // ends at once: completion is announced without a zoomed event, and the overlay group holds no
    // window afterwards.
    page->setScaleX(1);
    page->setScaleY(1);
    auto same = itemsOf<Zoom>(page).at(1);  // factor 1: the page's own scale
    same->zoomRegion();
    EXPECT_EQ(nullptr, PageZoom::currentRegion());
    EXPECT_FALSE(root->getParamVar("busy").toBoolean());
    EXPECT_EQ(0u, count(CXAPI::ZOOMED));
    EXPECT_EQ(1u, count(CXAPI::ZOOM_COMPLETE));
    EXPECT_EQ(0, std::dynamic_pointer_cast<rt::DisplayObjectContainer>(page->overlayMC->getChildAt(0))->numChildren());
}

TEST_F(ZoomItemTest, AWindowTakesAStageRectangleAndItsFillIsCapped) {
    auto page = show(3);  // at (100, 50) in the root, scale 0.5
    // Drawn from its bottom-right corner on the stage: page pixels (100, 100) to (300, 200).
    auto window = PageWindow::make(3, {250, 150, -100, -50}, true);
    // Turned round, the stage rectangle starts at (150, 100) and measures 100 x 50. Less the
    // page's origin (100, 50) that is (50, 50), and divided by the scale 0.5 it gives (100, 100)
    // and 200 x 100 in page pixels.
    EXPECT_DOUBLE_EQ(100, window->window().x);
    EXPECT_DOUBLE_EQ(100, window->window().y);
    EXPECT_DOUBLE_EQ(200, window->w);
    EXPECT_DOUBLE_EQ(100, window->h);
    EXPECT_DOUBLE_EQ(100, window->x()) << "the window lies at its rectangle's origin on the page";
    // A factor of 1000 would need a bitmap 200,000 pixels wide for this 200-pixel window, far more
    // than the cap. Lowering it affects the bitmap's resolution, not the size at which the window
    // is shown.
    window->fill(1000);
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(window->mc->rawContent);
    ASSERT_TRUE(picture);
    EXPECT_EQ(PageWindow::kMaxFillPixels, picture->bitmapData()->width()) << "a huge scale is lowered to the cap";
    EXPECT_DOUBLE_EQ(200, picture->width()) << "shown at the window's size";
    EXPECT_THROW(PageWindow::make(99, {0, 0, 10, 10}, false), std::invalid_argument);
    // The class the engine publishes for the renderer makes the same windows.
    auto published = std::dynamic_pointer_cast<PageWindow>(mg().PageWindowClass(3, {250, 150, -100, -50}, true));
    ASSERT_TRUE(published);
    EXPECT_DOUBLE_EQ(200, published->w);
}

TEST_F(ZoomItemTest, TheApiZoomsAWindowOnlyOfALoadedPageAndRefusesOneOffThePage) {
    // The same request is used twice: refused with -1 while the page has no picture, then accepted
    // once page 4 has loaded.
    rt::Value window = rt::ValueObject{{"window", rt::ValueObject{{"x", 10}, {"y", 10}, {"width", 100}, {"height", 50}}},
                                       {"factor", 2}};
    show(3);
    EXPECT_EQ(-1, root->zoom(3, window).toNumber()) << "the page's file has not arrived";
    EXPECT_EQ(nullptr, PageZoom::currentRegion());

    writeFile(book.file("data/N/p005.png"), rt::test::encodePng(60, 80, [](int, int) { return 0xFF336699u; }, false));
    auto page = show(4);
    // The picture loads in real time while the engine runs on the virtual clock, so each round
    // waits for work and then advances the clock. The limit of 1000 rounds makes a failed load end
    // in the assertion below and not in an endless loop.
    for (int i = 0; i < 1000 && page->state != PageCore::LoadState::Loaded; ++i) {
        rt::Scheduler::instance().waitForWork(5);
        advance(5);
    }
    ASSERT_EQ(PageCore::LoadState::Loaded, page->state);
    rt::Value outside = rt::ValueObject{
        {"window", rt::ValueObject{{"x", 700}, {"y", 10}, {"width", 100}, {"height", 50}}}, {"factor", 2}};
    EXPECT_TRUE(root->zoom(4, outside).isNullish());
    EXPECT_TRUE(logged("CXAPI zoom err: ")) << "a window that leaves nothing of the page is refused";
    EXPECT_FALSE(root->getParamVar("busy").toBoolean());

    auto zoomed = std::dynamic_pointer_cast<PageWindow>(root->zoom(4, window).displayObject());
    ASSERT_TRUE(zoomed);
    advance(700);
    EXPECT_EQ(PageZoom::State::Scaled, zoomed->pz->state);
    // While a window is zoomed, a re-render redraws it at its scale and leaves the pages alone.
    root->rerender();
    // The window is 100 page pixels wide and zoomed by 2, hence 200 bitmap pixels; a redraw at
    // page scale would give 100.
    EXPECT_EQ(200, std::dynamic_pointer_cast<rt::Bitmap>(zoomed->mc->rawContent)->bitmapData()->width());
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

class MobileZoomItemTest : public ItemsTest {
protected:
    void SetUp() override {
        mobile = true;
        ItemsTest::SetUp();
    }
};

TEST_F(MobileZoomItemTest, AWindowComesForwardFasterWithASofterGlow) {
    auto zoom = itemsOf<Zoom>(show(3)).at(0);
    zoom->zoomRegion();
    auto window = PageZoom::currentRegion();
    ASSERT_TRUE(window);
    // The shortened zoom-in lasts 0.42 s, so 450 ms reaches its end, whereas the desktop's 0.6 s
    // would still be running.
    advance(450);  // 0.6 s x 0.7
    ASSERT_EQ(PageZoom::State::Scaled, window->pz->state);
    ASSERT_EQ(1u, window->filters().size()) << "no blur on a touch device";
    auto glow = std::dynamic_pointer_cast<rt::GlowFilter>(window->filters()[0]);
    ASSERT_TRUE(glow);
    EXPECT_NEAR(PageZoom::kTargetGlow * 0.7, glow->blurX, 1e-9);
}

}  // namespace
}  // namespace engine::test
