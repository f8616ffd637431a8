// The English sample book as the reader opens it: the shell's start-up with the reader's own start
// options loads ContentRenderer.dat and hands it to the engine; the book's items and its search
// then work on the virtual clock.
#include <gtest/gtest.h>

#include "app/reader/ReaderHost.h"
#include "engine/content/items/Audio.h"
#include "engine/content/items/AudioController.h"
#include "engine/content/items/Button.h"
#include "engine/content/items/Video.h"
#include "engine/content/items/VideoPlayback.h"
#include "engine/content/items/Zoom.h"
#include "engine/control/CXAPI.h"
#include "engine/page/PageZoom.h"
#include "library/Zentrik/Utils/Audio.h"
#include "renderer/BookPage.h"
#include "renderer/BookRenderer.h"
#include "runtime/display/BitmapData.h"
#include "runtime/input/InputInjector.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/SoundMixer.h"
#include "runtime/media/VideoPlayer.h"
#include "tests/shell/ShellTestSupport.h"

namespace renderer::test {
namespace {

// Builds on the shell's fixture: the host supplies the start options, the shell runs its start-up
// chain with them, and the tests then talk to the engine through cx. Time passes only when a test
// advances the scheduler or waits in runUntil.
class ReaderItemsTest : public shell::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Registration and the audio backend both come before start, since the start-up loads the
        // renderer module and the book's sounds go through the mixer.
        registerRendererClasses();
        rt::SoundMixer::instance().setBackend(std::make_unique<rt::NullAudioBackend>());
        host = std::make_unique<reader::ReaderHost>(shell::test::englishBook(), shell::test::engineDir(),
                                                    storage.path() + "reader.log", false);
        start(host->startOptions());
        // A failed chain ends the wait too, so a broken start-up is reported at once with its
        // reason by the next assertion instead of running out the wait.
        ASSERT_TRUE(runUntil([this] { return firstPageShown() || mg().chainState() == Chain::Failed; }));
        ASSERT_TRUE(firstPageShown()) << mg().failure();
        cx = mg().cx;
        // Both event types go into one list in order of arrival, so a test can wait for its length
        // to reach 1 after zooming and 2 after closing.
        for (const char* type : {engine::CXAPI::ZOOMED, engine::CXAPI::ZOOM_COMPLETE})
            cx->addEventListener(type, [this](rt::Event& e) { zoomEvents.push_back(e.type()); });
    }
    void TearDown() override {
        // Sounds are stopped while the shell is still up, before the base class takes it down.
        rt::SoundMixer::instance().stopAll();
        ShellTest::TearDown();
    }

    using Chain = shell::Manager::ChainState;

    // Lays page `no` out and lets its items come.
    void turnTo(int no) {
        // The ASSERT macros need a void function and leave only this one, so a caller carries on
        // after a failed turn.
        cx->showPage(no);
        ASSERT_TRUE(cx->isVisible(no));  // alone, or in its spread
        ASSERT_TRUE(runUntil([&] { return cx->getPageContent(no) != nullptr; }));
        // Forty steps of a thirtieth of a second, about 1.3 seconds of virtual time, for the items
        // that come after the page content.
        for (int i = 0; i < 40; ++i) rt::Scheduler::instance().advance(1000.0 / 30);
    }
    template <class Item>
    std::shared_ptr<Item> item(int page, size_t index = 0) {
        auto object = std::dynamic_pointer_cast<BookPage>(cx->getPage(page)->pageInter);
        if (!object) return nullptr;
        size_t seen = 0;
        // The index counts items of the asked type only, since seen goes up only when the cast
        // succeeds. With a button, an audio box and another button on a page, index 1 for Button
        // gives the third item.
        for (const auto& each : object->items())
            if (auto typed = std::dynamic_pointer_cast<Item>(each); typed && seen++ == index) return typed;
        return nullptr;
    }

    std::unique_ptr<reader::ReaderHost> host;
    std::shared_ptr<engine::CXAPI> cx;
    std::vector<std::string> zoomEvents;
};

TEST_F(ReaderItemsTest, TheReaderHandsItsRendererToTheEngineAndTheSearchFindsTheBooksWords) {
    EXPECT_TRUE(std::dynamic_pointer_cast<BookRenderer>(engine::Manager::getInstance().contentRenderer()));
    const engine::SearchResult found = cx->searchText("lighthouse", 0, 20);
    ASSERT_FALSE(found.result.empty());
    std::vector<int> pages;
    for (const auto& hit : found.result) pages.push_back(hit.page);
    // The hits may include other pages as well, so the test looks for page 6 among them and not at
    // a fixed position.
    EXPECT_NE(pages.end(), std::find(pages.begin(), pages.end(), 6)) << "the lighthouse page";
    EXPECT_TRUE(cx->searchText("no such word here").result.empty());
}

TEST_F(ReaderItemsTest, TheSampleBooksLinksZoomAudioAndVideoWork) {
    // A line of the contents turns to its page.
    turnTo(2);
    auto link = item<engine::Button>(2);
    ASSERT_TRUE(link);
    link->clicked();
    // Page 3 being visible is not enough, because two pages can show together as a spread; page 2
    // must also have gone.
    ASSERT_TRUE(runUntil([&] { return cx->isVisible(3) && !cx->isVisible(2); }));
    // The link turned the page without turnTo, so the items of page 3 get the same settling time
    // here.
    for (int i = 0; i < 40; ++i) rt::Scheduler::instance().advance(1000.0 / 30);

    // The zoom box enlarges its picture and closes again.
    auto zoom = item<engine::Zoom>(3);
    ASSERT_TRUE(zoom);
    zoom->zoomRegion();
    // Zooming takes virtual time; the event marks its end, and only then is the scale of the
    // current region read.
    ASSERT_TRUE(runUntil([&] { return zoomEvents.size() == 1; }));
    EXPECT_EQ("ZOOMED", zoomEvents[0]);
    EXPECT_NEAR(2, engine::PageZoom::currentRegion()->scaleX(), 1e-9);
    cx->closeZoom();
    ASSERT_TRUE(runUntil([&] { return zoomEvents.size() == 2; }));
    EXPECT_EQ("ZOOM_COMPLETE", zoomEvents[1]);
    EXPECT_EQ(nullptr, engine::PageZoom::currentRegion());

    // The audio box plays its tone, and the seek bar moves it on.
    turnTo(4);
    auto audio = item<engine::Audio>(4);
    ASSERT_TRUE(audio);
    audio->playClicked();
    const auto& player = engine::Audio::player();
    // Position and length are compared further down, so the player must be running and past its
    // buffering first.
    ASSERT_TRUE(runUntil([&] { return player->ticking() && !player->isBuffering(); }));
    EXPECT_EQ(engine::Audio::State::Playing, engine::Audio::state());
    // The seek bar is measured along its height. Half the track's height gives a ratio of about
    // one half, so the position lands near the middle of the sound, with 20 allowed for rounding
    // and ticks.
    player->jumpTo(engine::Audio::seekBar()->ratioAt(engine::Audio::seekBar()->track->height() / 2));
    EXPECT_NEAR(player->audioLength() / 2, player->audioPosition(), 20);

    // The local clip shows its frames.
    turnTo(5);
    // The audio state belongs to the class and not to one item, so it can still be read after its
    // page has gone.
    EXPECT_EQ(engine::Audio::State::None, engine::Audio::state()) << "the page change stopped the sound";
    auto video = item<engine::Video>(5);
    ASSERT_TRUE(video && video->playback);
    ASSERT_TRUE(runUntil([&] { return video->playback->video()->ready(); }));
    video->playback->play();
    // Waits until playback has moved past 500 before asking for the bitmap, so that the picture
    // comes from a running clip.
    ASSERT_TRUE(runUntil([&] { return video->playback->video()->time() > 500; }));
    const auto frame = video->playback->video()->bitmapData();
    ASSERT_TRUE(frame);
    EXPECT_EQ(320, frame->width());
}

}  // namespace
}  // namespace renderer::test
