/*
 * Tests one page region by itself: the order of its layers, its flattened bitmap, the smoothed
 * snapshot of its picture, the preloader and load path, the filters and the high resolution layer.
 * A small subclass opens protected stack methods and stands in for an arriving picture, so many
 * tests need no load at all. Pictures are boxes of one colour, which lets a pixel read tell
 * whether picture, paper or background shows at a point. Precached regions are also entered in a
 * static list, so the tests look at that list as well as at the region.
 */
#include "engine/page/PageCore.h"

#include <gtest/gtest.h>

#include "engine/page/PageLevel.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Shape.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/GlowFilter.h"
#include "runtime/loading/ProgressEvent.h"
#include "tests/engine/PageTestSupport.h"

namespace engine::test {
namespace {

// The rectangle begins at the shape's origin and gives the shape its size, so box(300, 800, ...)
// covers exactly the left half of a 600 x 800 region.
std::shared_ptr<rt::Shape> box(double w, double h, uint32_t rgb) {
    auto shape = std::make_shared<rt::Shape>();
    shape->graphics().beginFill(rgb);
    shape->graphics().drawRect(0, 0, w, h);
    shape->graphics().endFill();
    return shape;
}

// A region whose stack a test can place into, as the subclasses do.
class Region : public PageCore {
public:
    using PageCore::PageCore;
    using PageCore::addToContent;
    using PageCore::applyPageMask;
    // Stands in for a page whose normal picture arrived.
    void arrive(const std::shared_ptr<rt::DisplayObject>& picture) {
        // No load has run, so the state must be set by hand after the picture is in place.
        setContent(picture, "N");
        state = LoadState::Loaded;
    }
};

class PageCoreTest : public PageFixture {
protected:
    // The expected numbers in the tests build on the default 600 x 800. The region goes into the
    // holder at once, so it has a parent when its size and scale are read.
    std::shared_ptr<Region> region(double w = 600, double h = 800) {
        auto r = PageCore::create<Region>(w, h);
        holder->addChild(r);
        return r;
    }
    // The child is dereferenced, so it must not be null. Position 0 is the bottom of the stack.
    static int indexIn(const rt::DisplayObjectContainer& c, const std::shared_ptr<rt::DisplayObject>& child) {
        return c.getChildIndex(*child);
    }
};

TEST_F(PageCoreTest, ALevelIsAnUpperBoundForTheChildPosition) {
    auto r = region();
    // The three layers of a new region land at positions 0, 1, 2.
    ASSERT_EQ(3, r->content->numChildren());
    EXPECT_EQ(0, indexIn(*r->content, r->mc));
    EXPECT_EQ(1, indexIn(*r->content, r->mcHigh));
    EXPECT_EQ(2, indexIn(*r->content, r->overlayMC));
    r->addToContent(std::make_shared<rt::Sprite>(), PageLevel::PRELOADER_LEVEL);  // four children now

    auto top = std::make_shared<rt::Sprite>();
    r->addToContent(top, PageLevel::BRIGHTNESS_LEVEL);
    EXPECT_EQ(4, indexIn(*r->content, top)) << "level 7 in a stack of 4 goes on top";

    // The stack has five children now, so there is room at position 1 and the level is used as it
    // stands. Level 7 above was cut to 4 because only four children were there.
    auto low = std::make_shared<rt::Sprite>();
    const auto formerSecond = r->content->getChildAt(1);
    r->addToContent(low, PageLevel::PAGEBG_LEVEL);
    EXPECT_EQ(1, indexIn(*r->content, low));
    EXPECT_EQ(2, indexIn(*r->content, formerSecond)) << "the former second child moves up";

    // A child already in the stack moves by the same rule.
    r->addToContent(r->overlayMC, PageLevel::OVERLAY_LEVEL);
    EXPECT_EQ(r->content->numChildren() - 1, indexIn(*r->content, r->overlayMC));
}

TEST_F(PageCoreTest, PageMaskClipsTheStackToTheRegion) {
    auto r = region(600, 800);
    r->applyPageMask();
    ASSERT_TRUE(r->pageMask);
    EXPECT_EQ(r->pageMask, r->content->mask());
    EXPECT_EQ(0, indexIn(*r->content, r->pageMask));
    // The box is larger than the region in both directions. Pixel 599, 799 is the last one inside
    // the mask, while 650, 100 lies on the box but outside the mask, where the bitmap keeps its
    // black fill.
    r->arrive(box(900, 900, 0x00FF00));
    EXPECT_DOUBLE_EQ(600, r->width()) << "the region shows no more than its rectangle";
    rt::BitmapData pixels(700, 900, false, 0xFF000000);
    pixels.draw(*r);
    EXPECT_EQ(0x00FF00u, pixels.getPixel(599, 799));
    EXPECT_EQ(0x000000u, pixels.getPixel(650, 100)) << "nothing shows outside the region";
}

TEST_F(PageCoreTest, PrecacheDrawsASmallOpaqueBitmapThatRasterizeShowsStretched) {
    auto r = region(600, 800);
    r->arrive(box(300, 800, 0x0000FF));  // the right half stays uncovered
    r->rasterize();
    EXPECT_EQ(r->content->parent(), r->container) << "a region never precached keeps its live layers";

    // The argument is the height in pixels. The width follows from the region's proportions: 300 x
    // 600 / 800 = 225.
    r->precache(300);
    ASSERT_TRUE(r->cached());
    // Held here so that the bitmap can still be compared and asked whether it is disposed after
    // the region has let go of it.
    const auto pixels = r->flattenedContent->bitmapData();
    EXPECT_EQ(225, pixels->width());
    EXPECT_EQ(300, pixels->height());
    EXPECT_FALSE(pixels->transparent());
    // The bitmap is drawn at 300 / 800 = 0.375 of the region's size, so the box ends at 112.5
    // pixels. x 50 is on it and x 200 is beyond.
    EXPECT_EQ(0x0000FFu, pixels->getPixel(50, 150));
    EXPECT_EQ(0xFFFFFFu, pixels->getPixel(200, 150)) << "what nothing covers shows blank paper";
    EXPECT_EQ(r->content->parent(), r->container) << "precache leaves the display alone";
    ASSERT_EQ(1u, PageCore::cachedPages().size());

    r->rasterize();
    EXPECT_EQ(nullptr, r->content->parent());
    EXPECT_EQ(r->flattenedContent->parent(), r->container);
    EXPECT_DOUBLE_EQ(600, r->flattenedContent->width());
    EXPECT_DOUBLE_EQ(800, r->flattenedContent->height());
    EXPECT_FALSE(r->flattenedContent->smoothing());

    // Back to live layers, bitmap kept: the next rasterize shows the same pixels without drawing.
    r->derasterize(false);
    EXPECT_EQ(r->content->parent(), r->container);
    EXPECT_EQ(nullptr, r->flattenedContent->parent());
    EXPECT_TRUE(r->cached());
    r->rasterize();
    EXPECT_EQ(pixels, r->flattenedContent->bitmapData());

    // Without the false argument the bitmap goes as well: it is disposed and the region no longer
    // counts as cached.
    r->derasterize();
    EXPECT_FALSE(r->cached());
    EXPECT_TRUE(pixels->disposed());
    EXPECT_EQ(r->content->parent(), r->container);
}

TEST_F(PageCoreTest, PrecacheOfARegionThatCannotBeDrawnStaysUncached) {
    auto tiny = region(600, 800);
    // The width would be 1 x 600 / 800 = 0.75, which is cut to 0. Neither the region nor the
    // static list may then hold a bitmap.
    tiny->precache(1);  // 0 pixels wide
    EXPECT_FALSE(tiny->cached());
    EXPECT_TRUE(PageCore::cachedPages().empty());
}

TEST_F(PageCoreTest, OverlayCategoriesHoldTheirItemsTogether) {
    auto r = region();
    auto a = std::make_shared<rt::Sprite>();
    auto b = std::make_shared<rt::Sprite>();
    auto shadows = r->applyOverlayContent(a, "shadow");
    EXPECT_EQ(shadows, r->applyOverlayContent(b, "shadow")) << "one container per category";
    ASSERT_EQ(2, shadows->numChildren());
    EXPECT_EQ(b, shadows->getChildAt(1)) << "items go on top of their category";

    auto user = r->applyOverlayContent(std::make_shared<rt::Sprite>());
    // Index 0 pushes the two earlier categories up by one, so the order becomes holder, shadow,
    // user. That is why user is expected at 2.
    auto front = r->applyOverlayContent(std::make_shared<rt::Sprite>(), "holder", 0);
    EXPECT_EQ(0, indexIn(*r->overlayMC, front)) << "a new category goes in at its index when there is room";
    EXPECT_EQ(2, indexIn(*r->overlayMC, user));
    EXPECT_EQ(2, r->getContent("overlay")->getChildIndex(*user));

    r->removeOverlayContent(a, "shadow");
    EXPECT_EQ(1, shadows->numChildren());
    // b does sit in "shadow", but the category named in the call decides where to look, so b
    // stays.
    r->removeOverlayContent(b, "nothing");  // an unknown category changes nothing
    EXPECT_EQ(1, shadows->numChildren());
    r->removeOverlayCategory("shadow");
    EXPECT_EQ(nullptr, shadows->parent());
    EXPECT_NE(shadows, r->applyOverlayContent(nullptr, "shadow")) << "a removed category is made anew";
}

TEST_F(PageCoreTest, SmoothingSwapsThePictureForAFreshSnapshot) {
    auto r = region(600, 800);
    auto picture = box(600, 800, 0x33AA55);
    r->smoothenContent();
    EXPECT_TRUE(r->smooth) << "before the arrival only the wish is kept";
    EXPECT_EQ(nullptr, r->mc->smoothContent);

    r->arrive(picture);
    r->smoothenContent();
    auto first = r->mc->smoothContent;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->smoothing());
    EXPECT_EQ(r->mc, first->parent());
    EXPECT_EQ(nullptr, picture->parent()) << "the snapshot takes the picture's place";
    EXPECT_EQ(0xFF33AA55u, first->bitmapData()->getPixel32(300, 400));
    EXPECT_EQ(r->mc->rawContent, picture);

    r->unsmoothenContent();
    EXPECT_FALSE(r->smooth);
    EXPECT_EQ(r->mc, picture->parent());
    EXPECT_EQ(nullptr, r->mc->smoothContent);
    // Either outcome means the pixels were let go. The null check must come first, since a
    // snapshot without a bitmap has nothing to ask.
    EXPECT_TRUE(first->bitmapData() == nullptr || first->bitmapData()->disposed());

    // The picture is back on its layer, so the second snapshot has something to draw. Had it been
    // left off the layer, the pixel read below would not show its colour.
    r->smoothenContent();
    ASSERT_TRUE(r->mc->smoothContent);
    EXPECT_NE(first, r->mc->smoothContent);
    EXPECT_EQ(0xFF33AA55u, r->mc->smoothContent->bitmapData()->getPixel32(10, 10)) << "never an empty snapshot";
}

// The snapshot is paper with the picture on it: opaque everywhere, so that the renderer may let it
// hide the page's background and whatever lies beneath the page.
TEST_F(PageCoreTest, ASnapshotIsOpaquePaperUnderThePicture) {
    auto r = region(600, 800);
    auto half = box(300, 800, 0x3366CC);  // the right half stays bare
    half->setAlpha(0.5);
    r->arrive(half);
    r->smoothenContent();
    ASSERT_TRUE(r->mc->smoothContent);
    const auto pixels = r->mc->smoothContent->bitmapData();
    EXPECT_FALSE(pixels->transparent());
    EXPECT_EQ(0xFFFFFFFFu, pixels->getPixel32(450, 400)) << "white where the picture leaves the page bare";
    const uint32_t mixed = pixels->getPixel32(150, 400);
    EXPECT_EQ(0xFFu, mixed >> 24);
    for (int shift : {16, 8, 0}) {
        // At alpha 0.5 over white a channel becomes the mean of its value and 255. For red that is
        // (51 + 255) / 2 = 153. The margin of 2 allows for rounding while drawing.
        const int expected = (((0x3366CC >> shift) & 0xFF) + 0xFF) / 2;
        EXPECT_NEAR(expected, int((mixed >> shift) & 0xFF), 2) << "half the picture over white, channel " << shift;
    }
}

TEST_F(PageCoreTest, AlwaysSmoothAndVectorPagesKeepTheirForm) {
    auto smoothed = region();
    smoothed->arrive(box(600, 800, 0x101010));
    // The picture is already there, so turning the setting on makes the snapshot at once, without
    // a call of smoothenContent.
    smoothed->setAlwaysSmooth(true);
    ASSERT_TRUE(smoothed->mc->smoothContent);
    smoothed->unsmoothenContent();
    EXPECT_EQ(smoothed->mc, smoothed->mc->smoothContent->parent()) << "always smooth stays smooth";

    auto vector = region();
    // A vector page gets no snapshot, and smooth stays false. That differs from a region still
    // waiting for its picture, where the wish is kept for later.
    vector->pageType = "vector";
    vector->arrive(box(600, 800, 0x101010));
    vector->smoothenContent();
    EXPECT_EQ(nullptr, vector->mc->smoothContent);
    EXPECT_FALSE(vector->smooth);
}

TEST_F(PageCoreTest, PreloaderShowsAtItsOwnSizeShrunkToTheRegion) {
    struct Case {
        double preloaderWidth;
        double expectedWidth;
    };
    // The cap is 0.85 x 600 x 0.5 = 255. A preloader 150 wide doubles to 300 and is cut to 255,
    // while one 125 wide doubles to 250 and stays as it is, so the two cases lie on either side of
    // the cap.
    for (const Case c : {Case{150, 255}, Case{125, 250}}) {
        auto r = region(600, 800);
        r->setScaleX(0.5);
        r->setScaleY(0.5);
        PageLoadRequest request;
        request.preloaderInstance = box(c.preloaderWidth, 20, 0xFFFFFF);
        request.preloaderCentered = true;
        request.preloaderLevel = PageLevel::PRELOADER_LEVEL;
        auto shown = r->loadPageContent(request);
        EXPECT_EQ(nullptr, shown->parent()) << "no source: the preloader goes again";
        // A request with a delay keeps it up while it waits.
        request.preloaderDelay = 1;
        shown = r->loadPageContent(request);
        ASSERT_EQ(request.preloaderInstance, shown);
        ASSERT_EQ(r->content, shown->parent());
        // On the stage at scale 0.5 it doubles to show at its own size (300 or 250 wide in the
        // region's coordinates); then the cap of 0.85 x w x the region's own scale applies.
        EXPECT_NEAR(c.expectedWidth, shown->width(), 1e-9) << c.preloaderWidth;
        EXPECT_DOUBLE_EQ(shown->scaleX(), shown->scaleY()) << "proportions kept";
        // The preloader's origin is placed at the middle of the 600 x 800 region. The box is not
        // shifted by half its width, which would give (600 - 255) / 2 = 172.5 in the first case.
        EXPECT_DOUBLE_EQ(300, shown->x());
        EXPECT_DOUBLE_EQ(400, shown->y());
        holder->removeChild(r);
    }
}

TEST_F(PageCoreTest, PreloaderDelayHoldsTheLoadAndNoPagePreloaderSkipsBoth) {
    int made = 0;
    mg().addClassAsset("Picture", rt::Value(rt::ValueFunction([&made](const rt::ValueArray&) {
                           ++made;
                           return rt::Value(std::static_pointer_cast<rt::DisplayObject>(box(10, 10, 0)));
                       })));
    auto r = region();
    std::vector<double> arrivals;
    PageLoadRequest request;
    request.source = PageLoadRequest::Source::Class;
    request.url = "Picture";
    request.callback = [&](std::shared_ptr<rt::DisplayObject> picture, bool fromFile) {
        EXPECT_TRUE(picture);
        EXPECT_FALSE(fromFile);
        arrivals.push_back(rt::Scheduler::instance().now());
    };
    request.preloaderClass = "PreloaderHigh";
    // The delay is in seconds and the clock in milliseconds, so the picture may come at 1000 and
    // not yet at 999.
    request.preloaderDelay = 1;
    auto shown = r->loadPageContent(request);
    ASSERT_TRUE(shown) << "the asset library has the class";
    EXPECT_TRUE(arrivals.empty());
    rt::Scheduler::instance().advance(999);
    EXPECT_TRUE(arrivals.empty());
    rt::Scheduler::instance().advance(1);
    ASSERT_EQ(1u, arrivals.size());
    EXPECT_DOUBLE_EQ(1000, arrivals[0]);
    EXPECT_EQ(nullptr, shown->parent()) << "the same preloader went when the picture came";

    // The request still names a preloader class and a delay, but the option overrules both. The
    // second picture arrives at clock time 1000, the same as the first, because no time passes.
    mg().options = rt::ValueObject{{"noPagePreloader", true}};
    EXPECT_EQ(nullptr, r->loadPageContent(request));
    ASSERT_EQ(2u, arrivals.size()) << "no preloader, no delay: at once";
    EXPECT_DOUBLE_EQ(1000, arrivals[1]);
}

TEST_F(PageCoreTest, ProgressStopsThePreloaderAnimAtThePercentage) {
    auto r = region();
    PageLoadRequest request;
    request.source = PageLoadRequest::Source::File;
    // The file does not exist, so the load can only end in failure. Until events are pumped it
    // counts as under way, which leaves time to send a progress event by hand.
    request.url = (folder / "missing.png").string();
    request.preloaderClass = "PreloaderNormal";
    auto shown = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(r->loadPageContent(request));
    ASSERT_TRUE(shown);
    auto anim = std::dynamic_pointer_cast<rt::MovieClip>(shown->getChildByName("anim"));
    ASSERT_TRUE(anim) << "the library's preloader has an anim clip";
    EXPECT_GE(anim->totalFrames(), 100);
    ASSERT_TRUE(r->currentLoader);
    EXPECT_EQ(PageCore::LoadState::Loading, r->state);
    EXPECT_EQ(r->id, r->currentLoader->field("id").toNumber());
    // 37 of 100 bytes are 37 percent, which stops the clip at frame 37. The clip needs at least
    // 100 frames for this, as checked above.
    r->currentLoader->contentLoaderInfo()->dispatchEvent(rt::ProgressEvent(rt::ProgressEvent::PROGRESS, 37, 100));
    EXPECT_EQ(37, anim->currentFrame());
    ASSERT_TRUE(pumpUntil([&] { return !shown->parent(); })) << "a failed load takes the preloader away";
    EXPECT_EQ(PageCore::LoadState::Failed, r->state) << "the failure is remembered, not taken for a load on its way";
    EXPECT_EQ(0, r->mc->numChildren());
}

TEST_F(PageCoreTest, FiltersShiftAndReset) {
    auto r = region();
    r->blur(6);
    ASSERT_EQ(1u, r->mc->filters().size());
    auto blur = std::dynamic_pointer_cast<rt::BlurFilter>(r->mc->filters()[0]);
    ASSERT_TRUE(blur);
    EXPECT_EQ(6, blur->blurX);
    EXPECT_EQ(6, blur->blurY);
    EXPECT_TRUE(r->filters().empty()) << "blur is on the normal layer alone";

    r->glow(15);
    ASSERT_EQ(1u, r->filters().size());
    auto glow = std::dynamic_pointer_cast<rt::GlowFilter>(r->filters()[0]);
    ASSERT_TRUE(glow);
    EXPECT_EQ(0x000000u, glow->color);
    EXPECT_DOUBLE_EQ(0.4, glow->alpha);
    EXPECT_DOUBLE_EQ(15, glow->blurX);
    EXPECT_DOUBLE_EQ(0.5, glow->strength);
    EXPECT_FALSE(glow->inner);
    r->glow(0);
    EXPECT_TRUE(r->filters().empty());
    // Puts a glow back, so that clearFilters has two places to empty: the glow on the region and
    // the blur of 6 that is still on the normal layer.
    r->glow(3);
    r->clearFilters();
    EXPECT_TRUE(r->filters().empty());
    EXPECT_TRUE(r->mc->filters().empty());

    // The container moves by the negative amount, which brings the point 600, 100 to the region's
    // origin.
    r->shift(600, 100);
    EXPECT_DOUBLE_EQ(-600, r->container->x());
    EXPECT_DOUBLE_EQ(-100, r->container->y());
    auto clip = box(10, 10, 0);
    holder->addChild(clip);
    r->setMask(clip);
    // Shown by hand, so that reset has something to hide.
    r->mcHigh->setVisible(true);
    r->reset();
    EXPECT_DOUBLE_EQ(0, r->container->x());
    EXPECT_DOUBLE_EQ(0, r->container->y());
    EXPECT_EQ(nullptr, r->mask());
    EXPECT_FALSE(r->mcHigh->visible()) << "a desktop view never suits high resolution";
}

TEST_F(PageCoreTest, ResetOnMobileShowsHighResWhenShownLargerThanOneAndAHalf) {
    mg().mobile = true;
    auto r = region();
    r->setContent(box(1200, 1600, 0), "L");
    EXPECT_DOUBLE_EQ(600, r->mcHigh->width()) << "the high-res layer covers exactly the region";
    EXPECT_DOUBLE_EQ(800, r->mcHigh->height());
    // Hidden by hand, so that it can be visible afterwards only if reset shows it.
    r->mcHigh->setVisible(false);
    r->setScaleX(2);
    r->setScaleY(2);
    r->reset();
    EXPECT_TRUE(r->mcHigh->visible());
    // Only the horizontal scale drops to the limit. The vertical one stays at 2, and the layer
    // must still go.
    r->setScaleX(1.5);
    r->hideHighRes();
    EXPECT_FALSE(r->mcHigh->visible()) << "1.5 is not more than 1.5";
}

TEST_F(PageCoreTest, ReleasePixelsLetsGoOfEveryPicture) {
    auto r = region();
    // Fills the places where a region keeps pixels: the normal picture with its snapshot, the high
    // resolution layer and the precached bitmap. Only then does holdsPixels being false below show
    // that all of them were let go.
    r->arrive(box(600, 800, 0x202020));
    r->smoothenContent();
    r->setContent(box(1200, 1600, 0), "L");
    r->precache();
    ASSERT_TRUE(r->holdsPixels());
    // Taken before the release, because the region's own reference to the snapshot may be gone
    // afterwards.
    auto snapshot = r->mc->smoothContent->bitmapData();

    r->releasePixels();
    EXPECT_FALSE(r->holdsPixels());
    EXPECT_EQ(PageCore::LoadState::Normal, r->state);
    EXPECT_TRUE(snapshot->disposed());
    EXPECT_EQ(0, r->mc->numChildren());
    EXPECT_EQ(0, r->mcHigh->numChildren());
    EXPECT_TRUE(PageCore::cachedPages().empty());
    EXPECT_EQ(r->content->parent(), r->container);
}

}  // namespace
}  // namespace engine::test
