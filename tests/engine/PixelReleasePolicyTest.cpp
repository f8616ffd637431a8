/*
 * Checks which pages keep their pictures when the current page changes, first on the bare policy
 * and then on live pages. The policy turns page numbers into spreads and compares their distance
 * with a limit. The fixture tests build twenty pages, let loads finish or leave them queued, and
 * then call Page::setCurrentPage, which applies the policy to the registered pages. The page
 * registry, the cache and the loader queue are static and shared by the pages, so the tests read
 * the results there as well as on each page.
 */
#include "engine/page/PixelReleasePolicy.h"

#include <gtest/gtest.h>

#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "runtime/display/BitmapData.h"
#include "tests/engine/PageTestSupport.h"

namespace engine::test {
namespace {

// Page 0 stands alone as spread 0, and later pages pair up as (page + 1) / 2, so 3 and 4 share
// spread 2.
TEST(PixelReleasePolicy, KeepsThePagesWithinThreeSpreadsOfTheCurrentOne) {
    const std::pair<int, int> spreads[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {299, 150}};
    for (auto [page, spread] : spreads) EXPECT_EQ(spread, PixelReleasePolicy::spreadOf(page)) << page;

    const PixelReleasePolicy policy;
    EXPECT_EQ(3, policy.spreadsKept());
    struct Case {
        int page, current;
        bool kept;
    };
    // Page 10 is on spread 5. Page 3 (spread 2) and page 16 (spread 8) are exactly three away and
    // stay, while 2 and 17 are four away and go.
    const Case cases[] = {
        {10, 10, true}, {3, 10, true},  {16, 10, true},  {2, 10, false}, {17, 10, false},
        {0, 0, true},   {6, 0, true},   {7, 0, false},   {0, 6, true},   {0, 7, false},
        {299, 0, false}, {293, 299, true}, {292, 299, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, policy.keeps(c.page, c.current)) << "page " << c.page << " at " << c.current;
    // A limit of 0 keeps just the current spread: pages 1 and 2 share spread 1, page 3 is on
    // spread 2.
    EXPECT_FALSE(PixelReleasePolicy(0).keeps(3, 1));
    EXPECT_TRUE(PixelReleasePolicy(0).keeps(2, 1));
}

class PixelReleasePolicyTest : public PageFixture {};

TEST_F(PixelReleasePolicyTest, PagesFarFromTheCurrentOneLetGoOfTheirPicturesAndLoadThemAgain) {
    writeNormalFiles(20);
    writePicture(fileOf("L", 0), 1200, 1600);
    std::vector<std::shared_ptr<Page>> pages;
    int arrivals = 0;
    for (int i = 0; i < 20; ++i) {
        pages.push_back(Page::make(props(i)));
        pages.back()->addEventListener(Page::LOADED_N, [&arrivals](rt::Event&) { ++arrivals; });
    }
    ASSERT_TRUE(pumpUntil([&] { return arrivals == 20; }));
    // Page 0 gets a high-resolution picture and smoothed content, and page 19 goes through
    // precache(), so the release has more than the normal picture to clear.
    pages[0]->loadHighRes(0.001);
    pages[0]->smoothenContent();
    pages[19]->precache();
    ASSERT_TRUE(pumpUntil([&] { return pages[0]->mcHigh->rawContent != nullptr; }));
    // The test holds its own reference to the bitmap, so disposed() below shows an explicit
    // release and not merely a dropped pointer.
    auto picture = std::dynamic_pointer_cast<rt::Bitmap>(
        std::dynamic_pointer_cast<rt::Loader>(pages[0]->mc->rawContent)->content())->bitmapData();

    Page::setCurrentPage(10);  // spread 5: spreads 2 to 8, pages 3 to 16, keep their pictures
    for (int i = 0; i < 20; ++i) {
        const bool kept = i >= 3 && i <= 16;
        EXPECT_EQ(kept, pages[i]->holdsPixels()) << i;
        EXPECT_EQ(kept ? PageCore::LoadState::Loaded : PageCore::LoadState::Normal, pages[i]->state) << i;
        EXPECT_EQ(pages[i], Page::pages()[size_t(i)]) << "every page stays registered";
    }
    EXPECT_TRUE(picture->disposed());
    EXPECT_EQ(0, pages[0]->mc->numChildren());
    EXPECT_EQ(0, pages[0]->mcHigh->numChildren());
    EXPECT_EQ(nullptr, pages[0]->mc->smoothContent);
    EXPECT_TRUE(Page::cachedPages().empty());

    // A page asked for again loads its picture again.
    EXPECT_EQ(pages[0], Page::getPage(0));
    ASSERT_TRUE(pumpUntil([&] { return arrivals == 21; }));
    EXPECT_TRUE(pages[0]->holdsPixels());
    EXPECT_EQ(PageCore::LoadState::Loaded, pages[0]->state);
}

TEST_F(PixelReleasePolicyTest, LoadsOfPagesThatFallFarAwayAreCancelled) {
    writeNormalFiles(20);
    std::vector<std::shared_ptr<Page>> pages;
    for (int i = 0; i < 20; ++i) pages.push_back(Page::make(props(i)));
    // Page 19 must be queued first, or the checks for cancelled loads would pass without any
    // cancelling.
    ASSERT_TRUE(Page::pageLoader->inQueue(pages[19]->normalLoader()));

    // Page 0 is spread 0, so spreads 0 to 3 stay, which are pages 0 to 6. Page 7 is the first one
    // cancelled.
    Page::setCurrentPage(0);
    for (int i = 7; i < 20; ++i) EXPECT_FALSE(Page::pageLoader->inQueue(pages[i]->normalLoader())) << i;
    EXPECT_TRUE(Page::pageLoader->inQueue(pages[6]->normalLoader()));
    // The last page kept in the queue arriving, however long the workers take, shows that the queue ran.
    ASSERT_TRUE(pumpUntil([&] { return pages[6]->holdsPixels(); }));
    for (int i = 7; i < 20; ++i) EXPECT_FALSE(pages[i]->holdsPixels()) << i;
}

}  // namespace
}  // namespace engine::test
