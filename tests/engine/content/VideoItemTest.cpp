/*
 * Checks how a video item turns its source text into a player address, and how it plays on the
 * desktop and on a mobile host. The fixture tests lay out a page of a test book, take its video
 * item and move the virtual clock, since loading, sizing and screen checks happen over time. A
 * local file plays inside the item; a service video opens the browser on a tap or, on mobile,
 * sends an event that asks the host to show it.
 */
#include "engine/content/items/Video.h"

#include <gtest/gtest.h>

#include "engine/content/items/VideoPlayback.h"
#include "engine/content/items/VideoServicePlayer.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/media/VideoPlayer.h"
#include "tests/engine/content/ItemsTestSupport.h"

namespace engine::test {
namespace {

using VideoItemTest = ItemsTest;

// The shared query starts with a separator, so it is appended whole to an address that has a query
// already, and without its first character after a fresh question mark. In the watch link,
// abc&t=30 becomes abc?t=30: the first ampersand after the id turns into the question mark and the
// shared query follows.
TEST(VideoPlayerAddress, IsBuiltFromTheIdOrTheLink) {
    const std::string p = Video::kPlayerQuery;
    const std::string base = Video::kPlayerBase;
    struct Case {
        const char* name;
        std::string source, expected;
    } cases[] = {
        {"a bare id", "abcDEF123", base + "abcDEF123?" + p.substr(1)},
        {"a full link keeps what follows the id", "https://www.youtube.com/watch?v=abc&t=30",
         base + "abc?t=30" + p},
        {"a player link", "http://www.youtube.com/v/abc", "http://www.youtube.com/v/abc?" + p.substr(1)},
        {"a short https link is a link, not an id", "https://youtu.be/abc", "https://youtu.be/abc?" + p.substr(1)},
        {"an address with its own query", "https://example.org/v?id=7", "https://example.org/v?id=7" + p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Video::playerAddress(c.source));
    }
}

TEST_F(VideoItemTest, ALocalVideoPlaysFromTheBooksVideoFolderInItsRegion) {
    fs::create_directories(book.file("data/video"));
    fs::copy_file(fs::path(READER_BOOKS_DIR) / "english-coast/data/video/waves.flv", book.file("data/video/clip.flv"));
    auto video = itemsOf<Video>(show(3)).at(0);
    ASSERT_TRUE(video->playback);
    ASSERT_TRUE(pumpUntil([&] { return video->playback->video()->ready(); })) << ::testing::PrintToString(logLines);
    video->playback->play();
    advance(500);
    EXPECT_TRUE(video->playback->video()->playing());
    EXPECT_GT(video->playback->video()->time(), 400);
    EXPECT_EQ(video->playback, video->getChildAt(video->numChildren() - 1)) << "above the box's art";
    EXPECT_TRUE(video->playback->mask()) << "masked by the region";
    EXPECT_DOUBLE_EQ(160, video->playback->video()->width());
    EXPECT_DOUBLE_EQ((160 - 40) / 2.0, video->part("preloader")->x());
    advance(600);  // the page's object is shown: a page change silences it
    mg().contentRenderer()->stopAllInteractions();
    EXPECT_FALSE(video->playback->video()->playing());
}

TEST_F(VideoItemTest, AServiceVideoOnTheDesktopOpensInTheBrowserOnATap) {
    auto video = itemsOf<Video>(show(4)).at(0);
    ASSERT_TRUE(video->servicePlayer);
    EXPECT_EQ(Video::playerAddress("abcDEF123"), video->servicePlayer->address());
    advance(300);
    EXPECT_DOUBLE_EQ(320, video->servicePlayer->width()) << "sized to the region once on the stage";
    click(*video->servicePlayer);
    // Asserted before the list is indexed below, so a missing call fails here instead of reading
    // past the end.
    ASSERT_EQ(1u, device->callsOf("openUrl").size());
    EXPECT_EQ(video->servicePlayer->address(), device->callsOf("openUrl")[0].args.at(0));
    EXPECT_EQ(0u, count("DISPLAY_VIDEO"));
}

TEST_F(VideoItemTest, APlayerThatNeverComesOnScreenIsCheckedABoundedNumberOfTimes) {
    auto video = itemsOf<Video>(root->getPage(4)).at(0);  // made, never shown
    // The wait covers every allowed check plus one second, so the limit has been reached when the
    // log is read.
    advance(Video::kCheckMs * Video::kMaxChecks + 1000);
    EXPECT_TRUE(logged("the player did not come on screen"));
    EXPECT_DOUBLE_EQ(0, video->servicePlayer->alpha());
}

class MobileVideoItemTest : public ItemsTest {
protected:
    // The flag is set before the base set-up runs, so that whatever is built there can already see
    // it.
    void SetUp() override {
        mobile = true;
        ItemsTest::SetUp();
    }
};

TEST_F(MobileVideoItemTest, TheHostIsAskedToShowAServiceVideoWhenItsPageIsShown) {
    auto page = root->getPage(4);  // a neighbour, made but not shown
    advance(100);
    EXPECT_EQ(0u, count("DISPLAY_VIDEO"));
    auto video = itemsOf<Video>(page).at(0);
    EXPECT_FALSE(video->servicePlayer) << "nothing loads on a mobile device";
    rt::Value payload;
    // Attached before show(), because the event is expected within that call: no clock step
    // follows it.
    root->addEventListener("DISPLAY_VIDEO", [&](rt::Event& e) { payload = static_cast<zentrik::DynamicEvent&>(e).param; });
    objectOf(page)->show();
    EXPECT_EQ(1u, count("DISPLAY_VIDEO"));
    EXPECT_EQ(std::static_pointer_cast<rt::DisplayObject>(video), payload.displayObject());
}

}  // namespace
}  // namespace engine::test
