/*
 * Drives real page objects through loading, display, snapshotting and disposal, and compares their
 * layers, states, events and log lines with what is expected. Most tests write picture files into
 * a book folder, build a page from a property record, then pump the scheduler until an event
 * counter or a state shows that the file has arrived. Files are decoded in real time while fades
 * and delays run on the scheduler's own clock, so waits are either "until something happened" or
 * "for so many milliseconds". Pages, queues, cached copies and recorded picture sizes are static
 * state of the page class, so tests depend on the fixture for a fresh start.
 */
#include "engine/page/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/Params.h"
#include "engine/page/PageLevel.h"
#include "engine/page/SharpenedSnapshot.h"
#include "engine/page/SnapshotPacer.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Utils/SequentialLoader.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/filters/ConvolutionFilter.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/PageTestSupport.h"

namespace engine::test {
namespace {

// Adds page-specific helpers to the shared fixture, which supplies the holder on the stage, the
// book folder, the log lines and the pumping functions. The helpers put their pages into the
// holder, and flushes counts how often the engine saved to the store from useStore().
class PageTest : public PageFixture {
protected:
    // Smoothens `page` and runs `act` the moment its normal file arrives, when the worker has just been
    // given the picture (a later instant could already bring its snapshot); then lets 200 ms pass.
    // Returns how often the page sent LOADED_N, or -1 when it loaded nothing or `act` never ran.
    int loadedAfterActingAtArrival(const std::shared_ptr<Page>& page,
                                   const std::function<void(const std::shared_ptr<rt::Loader>&)>& act) {
        // Smoothing has to be wished for before the file arrives, because that wish is what makes
        // the arrival produce a snapshot.
        page->smoothenContent();
        auto arrived = count(*page, Page::LOADED_N);
        // The loader exists as soon as the page has queued its file. A page that refused its file
        // or was made from a library class has none, and that gives -1 rather than a misleading
        // count of 0.
        const auto loader = page->normalLoader();
        if (!loader) return -1;
        bool acted = false;
        loader->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) {
            act(loader);
            acted = true;
        });
        // Keeping "never acted" apart from "acted, then no event" matters to the callers: they
        // expect exactly 0, which proves that the picture did arrive and was then withheld.
        if (!pumpUntil([&] { return acted; })) return -1;
        // Gives a snapshot still being made the time to come back, so that a late LOADED_N would
        // be counted before the result is read.
        pumpFor(200);
        return *arrived;
    }

    std::shared_ptr<Page> make(PageProperties p) {
        // The page is built before it has a parent, so whatever its creation decides about size on
        // the stage is decided off the stage. Tests that need another order call Page::make
        // themselves.
        auto page = Page::make(std::move(p));
        holder->addChild(page);
        return page;
    }
    // Makes page `no` and waits for its normal picture.
    std::shared_ptr<Page> loaded(PageProperties p) {
        auto page = make(std::move(p));
        // The counter can be attached after make() because the file arrives during pumping, not
        // inside make(). A page whose picture is made at once from a library class would already
        // be loaded here, so those tests call make() directly.
        auto arrived = count(*page, Page::LOADED_N);
        // An EXPECT is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one. After a timeout the caller still gets the page, not yet
        // loaded.
        EXPECT_TRUE(pumpUntil([&] { return *arrived > 0; })) << "page " << page->id;
        return page;
    }
    // Gives null when the layer holds something other than a loader, such as a library sprite, or
    // when the loader's content is not a bitmap. Callers therefore check the result before they
    // look at filters or pixels.
    static std::shared_ptr<rt::Bitmap> pictureOf(const PageLayer& layer) {
        auto loader = std::dynamic_pointer_cast<rt::Loader>(layer.rawContent);
        return loader ? std::dynamic_pointer_cast<rt::Bitmap>(loader->content()) : nullptr;
    }
    // The shared store that hook "getSharedOb" gives the engine.
    rt::Value useStore() {
        // The hook and the calling test hold their own copies of this value, yet both must see the
        // same data object: the brightness test reads back through its copy what the engine wrote
        // through the hook.
        rt::Value store = rt::ValueObject{{"data", rt::Value::object()}};
        store.set("flush", rt::ValueFunction([this](const rt::ValueArray&) {
                      ++flushes;
                      return rt::Value();
                  }));
        rt::Value hooksObject = rt::ValueObject{};
        hooksObject.set("getSharedObHook", rt::ValueFunction([store](const rt::ValueArray&) { return store; }));
        // Replaces the whole options object, so options a test set earlier are gone. It has to run
        // before the pages are made if they are to find a stored value on creation.
        mg().options = rt::ValueObject{{"hooksClass", hooksObject}};
        return store;
    }
    int flushes = 0;
};

TEST_F(PageTest, StackReadsMaskBackgroundPicturesRendererPreloaderOverlayDimming) {
    auto renderer = std::make_shared<FakeRenderer>();
    // The renderer is installed before the page is made, since its journal must already hold the
    // page's start entry at the end of the test.
    mg().parameters().contentRenderer = renderer;
    // The record keeps a node that is only a handle into this document, so the document has to
    // outlive the page's use of it.
    pugi::xml_document config;
    config.load_string("<page><no>2</no><btn/></page>");
    PageProperties p = props(2);
    p.interaction = config.first_child();
    auto page = make(p);
    // Creates the dimming layer, which is otherwise absent without a stored brightness. It
    // accounts for the eighth child.
    page->changeBrightness(0.2);

    const auto& stack = page->content;
    // An assertion rather than an expectation, because the lines below index children 0 to 7
    // directly.
    ASSERT_EQ(8, stack->numChildren());
    EXPECT_EQ(page->pageMask, stack->getChildAt(0));
    EXPECT_EQ(page->pageMask, stack->mask());
    EXPECT_EQ(stack->getChildAt(1)->getBounds(stack.get()).width, 600) << "the background fills the page";
    EXPECT_EQ(page->mc, stack->getChildAt(2));
    EXPECT_EQ(page->mcHigh, stack->getChildAt(3));
    EXPECT_EQ(page->pageInter, stack->getChildAt(4));
    EXPECT_EQ(page->preloader, stack->getChildAt(5)) << "the desktop preloader, under the overlay";
    EXPECT_EQ(page->overlayMC, stack->getChildAt(6));
    EXPECT_EQ(page->brightnessMC, stack->getChildAt(7));
    EXPECT_EQ((std::vector<std::string>{"start 2"}), *renderer->journal);
}

TEST_F(PageTest, NormalFileLoadsThroughTheQueueSharpenedAndFadesIn) {
    writeNormalFiles(3);
    auto page = make(props(2));
    // These checks run before any pumping, so they describe the page straight after creation: its
    // file is queued, nothing has arrived and no picture size is known.
    ASSERT_TRUE(page->normalLoader());
    EXPECT_EQ(page->normalLoader(), page->currentLoader);
    EXPECT_TRUE(Page::pageLoader->inQueue(page->normalLoader()));
    EXPECT_EQ(PageCore::LoadState::Loading, page->state);
    ASSERT_TRUE(page->preloader) << "desktop pages show the library's normal preloader";
    EXPECT_EQ(Page::pages().at(2), page);
    EXPECT_FALSE(Page::getPageSizes().N);

    auto arrived = count(*page, Page::LOADED_N);
    ASSERT_TRUE(pumpUntil([&] { return *arrived > 0; }));
    // The scheduler's time at the arrival is the start of the fade, and the wait below is measured
    // from it rather than from the time the page was made.
    const double arrival = rt::Scheduler::instance().now();
    EXPECT_EQ(1, *arrived);
    EXPECT_EQ(PageCore::LoadState::Loaded, page->state);
    EXPECT_EQ(page->normalLoader(), page->mc->rawContent);
    EXPECT_EQ(page->mc, page->mc->rawContent->parent());
    auto picture = pictureOf(*page->mc);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->smoothing());
    // The sharpening sits on the bitmap inside the loader, not on the layer. The snapshot tests
    // rely on finding it there as the single filter.
    ASSERT_EQ(1u, picture->filters().size());
    auto sharpen = std::dynamic_pointer_cast<rt::ConvolutionFilter>(picture->filters()[0]);
    ASSERT_TRUE(sharpen);
    EXPECT_NEAR(1.32, sharpen->matrix[4], 1e-12);
    EXPECT_EQ(nullptr, page->preloader);
    ASSERT_TRUE(Page::getPageSizes().N);
    EXPECT_DOUBLE_EQ(600, Page::getPageSizes().N->width);
    EXPECT_DOUBLE_EQ(800, Page::getPageSizes().N->height);
    EXPECT_FALSE(Page::getPageSizes().L);

    // The fade: 0 at the arrival, 1 after 0.5 s, and then the log says the view does not suit
    // high resolution.
    EXPECT_LT(page->mc->alpha(), 0.5);
    // The log line marks the step that runs once the fade has ended. It must be absent here and
    // present later, which pins the order as fade first, high-resolution decision second.
    EXPECT_FALSE(logged("false"));
    // Waits 50 ms beyond the 500 ms fade, so that the last step of the fade and the step after it
    // have both run.
    pumpUntil([&] { return rt::Scheduler::instance().now() >= arrival + 550; });
    EXPECT_DOUBLE_EQ(1, page->mc->alpha());
    EXPECT_TRUE(logged("false"));
    // The picture must be the topmost child of its layer, whatever lies below it.
    EXPECT_EQ(page->mc->rawContent, page->mc->getChildAt(page->mc->numChildren() - 1));
}

// A turning page shows its copy: one made before the file arrived is drawn again when it arrives,
// on mobile at once and on desktop after the fade-in, so no turn shows a blank page.
TEST_F(PageTest, ACopyMadeBeforeThePictureArrivedIsDrawnAgainWithIt) {
    for (bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "mobile" : "desktop");
        // Gives both passes fresh static state. The fixture the framework set up is torn down
        // first, and the one set up in the last pass is left for the framework to tear down, so
        // the calls stay paired.
        TearDown();
        SetUp();
        mg().mobile = mobile;
        writePicture(fileOf("N", 0), 600, 800, 0xFF336699);
        auto page = make(props(0));
        // Asks for a copy 400 high. A page of 600 x 800 is then copied at half size, which makes
        // (150, 200) the middle of the copy when it is sampled below.
        page->precache(400);
        ASSERT_TRUE(page->cached());
        EXPECT_EQ(0xFBFAF6u, page->flattenedContent->bitmapData()->getPixel(30, 30)) << "the page's paper";
        page->rasterize();
        auto arrived = count(*page, Page::LOADED_N);
        ASSERT_TRUE(pumpUntil([&] { return *arrived > 0; }));
        // On mobile the copy is redrawn with the arrival, so a few milliseconds are enough. On
        // desktop the redraw follows the 500 ms fade, so the wait has to go past it.
        pumpFor(mobile ? 5 : 550);
        const auto pixels = page->flattenedContent->bitmapData();
        ASSERT_TRUE(pixels);
        EXPECT_EQ(400, pixels->height()) << "drawn again at the height it was made";
        // Compares the lowest byte, the blue channel. The picture's is 0x99 = 153, so 145 to 161
        // passes and leaves room for scaling and sharpening. The blank paper has 0xF6 = 246, so a
        // copy that was not redrawn fails clearly.
        EXPECT_LE(std::abs(int(pixels->getPixel(150, 200) & 0xFF) - 0x99), 8) << std::hex << pixels->getPixel(150, 200);
        EXPECT_EQ(page->flattenedContent->parent(), page->container) << "the page still shows its copy";
    }
}

TEST_F(PageTest, PicturesOffByTwoPixelsOrMoreAreFittedToThePage) {
    struct Case {
        int w, h;
        double shownW, shownH;
    };
    // The page is 600 x 800. At 601 x 799 each side is off by one and the picture keeps its own
    // size; at 602 x 800 or 600 x 798 one side is off by two, which is enough to have both sides
    // fitted.
    const Case cases[] = {{601, 799, 601, 799}, {602, 800, 600, 800}, {1200, 1600, 600, 800}, {600, 798, 600, 800}};
    for (int i = 0; i < 4; ++i) writePicture(fileOf("N", i), cases[i].w, cases[i].h);
    for (int i = 0; i < 4; ++i) {
        auto page = loaded(props(i));
        EXPECT_DOUBLE_EQ(cases[i].shownW, page->mc->rawContent->width()) << cases[i].w << " x " << cases[i].h;
        EXPECT_DOUBLE_EQ(cases[i].shownH, page->mc->rawContent->height()) << cases[i].w << " x " << cases[i].h;
    }
    // The pages were loaded one after another, so page 0 with its 601 x 799 picture came first.
    // The three later arrivals must not have replaced the recorded size.
    EXPECT_DOUBLE_EQ(601, Page::getPageSizes().N->width) << "the first arrival's size is kept";
}

// Without a fade there is nothing to wait for: full opacity and the log line of the completion
// step are already there when the arrival has been counted, with no further pumping.
TEST_F(PageTest, MobilePagesShowNoPreloaderAndTakeThePictureAtOnce) {
    mg().mobile = true;
    writeNormalFiles(1);
    auto page = make(props(0));
    EXPECT_EQ(nullptr, page->preloader);
    auto arrived = count(*page, Page::LOADED_N);
    ASSERT_TRUE(pumpUntil([&] { return *arrived > 0; }));
    EXPECT_DOUBLE_EQ(1, page->mc->alpha());
    EXPECT_TRUE(logged("false")) << "the completion step runs at once";
}

TEST_F(PageTest, FailedLoadLeavesThePlaceEmptyAndLoadsAgainWhenAskedFor) {
    auto page = make(props(0));
    // Holding on to the failed loader also makes the comparison below reliable: while it is alive,
    // a new loader cannot be given the same address.
    auto first = page->normalLoader();
    auto arrived = count(*page, Page::LOADED_N);
    // A failed load sends no LOADED_N, so the end of the attempt is recognised by the loader
    // leaving the queue.
    ASSERT_TRUE(pumpUntil([&] { return !Page::pageLoader->inQueue(first); }));
    EXPECT_EQ(0, *arrived);
    EXPECT_EQ(PageCore::LoadState::Failed, page->state);
    EXPECT_EQ(0, page->mc->numChildren());
    EXPECT_EQ(nullptr, page->preloader ? page->preloader->parent() : nullptr) << "the preloader went";

    writeNormalFiles(1);
    // Looking a page up has a side effect: a page in the Failed state queues its file anew under a
    // fresh loader. The file is written just before, so this second attempt succeeds.
    EXPECT_EQ(page, Page::getPage(0));
    ASSERT_NE(first, page->normalLoader()) << "asking for the page queued its file again";
    ASSERT_TRUE(pumpUntil([&] { return *arrived > 0; }));
    EXPECT_EQ(PageCore::LoadState::Loaded, page->state);
    // The same lookup on a page in the Loaded state must leave it alone.
    EXPECT_EQ(page, Page::getPage(0));
    EXPECT_EQ(1, *arrived) << "a loaded page is not loaded again";
}

// Every way a page picture can fail is logged with its file and reason, and no preloader stays.
TEST_F(PageTest, AFailedPagePictureIsLoggedWithItsFileAndReasonAndItsPreloaderGoes) {
    std::string headerOnly = rt::test::encodePng(4, 4, [](int, int) { return 0xFF000000u; }, false);
    // The signature takes 8 bytes. The IHDR chunk takes 25: 4 for its length, 4 for its type, 13
    // of data and 4 for its checksum. Cutting here leaves valid dimensions with no image data
    // behind them.
    headerOnly.resize(8 + 25);  // the signature and the IHDR chunk, then at once the end
    // The length is passed explicitly because the chunk begins with zero bytes, at which a plain C
    // string would end. The 12 bytes are a zero length, the type and the checksum.
    headerOnly += std::string("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);
    std::string huge = headerOnly;
    // The IHDR data begins at 8 + 4 + 4 = 16, so the width lies at 16 and the height at 20, both
    // big-endian. 0x000186A0 is 100000.
    for (int at : {16, 20}) huge.replace(size_t(at), 4, std::string("\x00\x01\x86\xA0", 4));  // 100000 x 100000
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> write;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, ""},
        {"corrupt", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "no picture at all"; }, "format"},
        {"header only", [&](const fs::path& f) { std::ofstream(f, std::ios::binary) << headerOnly; }, "image data"},
        {"too large", [&](const fs::path& f) { std::ofstream(f, std::ios::binary) << huge; }, "100000"},
        {"unreadable (a folder)", [](const fs::path& f) { fs::create_directories(f); }, ""},
    };
    int no = 0;
    for (const Case& c : cases) {
        // Both sizes run through every kind of failure, and each run takes a new page number, so
        // it gets its own file and cannot meet the page or file of an earlier run.
        for (const std::string size : {"N", "L"}) {
            SCOPED_TRACE(std::string(c.what) + " " + size);
            const fs::path file = folder / fileOf(size, no);
            fs::create_directories(file.parent_path());
            c.write(file);
            // A high-resolution request is made on a page that already shows its normal picture,
            // so the failure under test must be confined to the L file.
            if (size == "L") writePicture(fileOf("N", no), 600, 800);
            logLines.clear();
            auto page = make(props(no));
            if (size == "L") {
                ASSERT_TRUE(pumpUntil([&] { return page->state == PageCore::LoadState::Loaded; }));
                page->loadHighRes(0.001);
            }
            // The test keeps its own reference because the page may drop the preloader. Its parent
            // can then still be checked after it has gone.
            std::shared_ptr<rt::DisplayObject> preloader = size == "N" ? page->preloader : page->highPreloader;
            ASSERT_TRUE(preloader);
            ASSERT_TRUE(pumpUntil([&] { return logged(file.string()); })) << ::testing::PrintToString(logLines);
            const auto line = std::find_if(logLines.begin(), logLines.end(),
                                           [&](const std::string& l) { return l.find(file.string()) != std::string::npos; });
            EXPECT_NE(line->find(c.reason), std::string::npos) << *line;
            // A file that claims a huge size must be reported by its dimensions, not as a failed
            // allocation.
            EXPECT_EQ(line->find("out of memory"), std::string::npos) << *line;
            // Leaves time for the preloader to fade out and be taken off the page.
            pumpFor(400);
            EXPECT_EQ(nullptr, preloader->parent()) << "the preloader went";
            EXPECT_EQ(0, page->mcHigh->numChildren());
            ++no;
        }
    }
}

TEST_F(PageTest, HighResLoadsOneSecondAfterTheRequestOnDesktopAndCoversThePage) {
    writeNormalFiles(1);
    writePicture(fileOf("L", 0), 1200, 1600);
    auto page = loaded(props(0));
    const auto normal = page->normalLoader();
    // Counts from before the request, so the exact value of 1 further down also shows that the
    // repeated requests did not cause a second arrival.
    auto highArrived = count(*page, Page::LOADED_H);

    const double requested = rt::Scheduler::instance().now();
    page->loadHighRes();
    ASSERT_TRUE(page->highPreloader) << "the library's high-res preloader shows at once";
    EXPECT_EQ(page->content, page->highPreloader->parent());
    EXPECT_EQ(nullptr, page->highLoader());
    page->loadHighRes();  // a second request while the first waits is the same request
    // Probes both sides of the one-second delay: at 999 ms there must be no loader yet, and one
    // more millisecond must create it. The repeated request at time 0 must neither restart nor
    // shorten that wait.
    rt::Scheduler::instance().advance(999);
    EXPECT_EQ(nullptr, page->highLoader());
    rt::Scheduler::instance().advance(1);
    ASSERT_TRUE(page->highLoader());
    const auto high = page->highLoader();
    EXPECT_DOUBLE_EQ(requested + 1000, rt::Scheduler::instance().now());
    page->loadHighRes();
    EXPECT_EQ(high, page->highLoader()) << "nor does a request while it loads queue it again";
    EXPECT_EQ(PageCore::LoadState::Loaded, page->state) << "the state follows the normal picture";
    // Showing the page again while its high-resolution file is loading must not disturb the normal
    // picture. The normal queue being idle also shows that the large file is not loading through
    // it.
    page->showContent();
    EXPECT_EQ(normal, page->normalLoader()) << "the normal file is not queued again";
    EXPECT_EQ(nullptr, Page::pageLoader->currentLoader());

    ASSERT_TRUE(pumpUntil([&] { return *highArrived > 0; }));
    EXPECT_EQ(1, *highArrived);
    EXPECT_EQ(high, page->mcHigh->rawContent);
    EXPECT_EQ(1, page->mcHigh->numChildren());
    EXPECT_TRUE(page->mcHigh->visible());
    // The layer is scaled down to the page, 1200 x 1600 shown as 600 x 800, while the recorded L
    // size keeps the dimensions of the file.
    EXPECT_DOUBLE_EQ(600, page->mcHigh->width());
    EXPECT_DOUBLE_EQ(800, page->mcHigh->height());
    EXPECT_TRUE(pictureOf(*page->mcHigh)->smoothing());
    ASSERT_TRUE(Page::getPageSizes().L);
    EXPECT_DOUBLE_EQ(1200, Page::getPageSizes().L->width);
    EXPECT_DOUBLE_EQ(1600, Page::getPageSizes().L->height);
    pumpFor(350);
    EXPECT_EQ(nullptr, page->highPreloader->parent()) << "the preloader faded out";

    // Once in place, a request only shows it.
    page->mcHigh->setVisible(false);
    page->loadHighRes();
    EXPECT_TRUE(page->mcHigh->visible());
    EXPECT_EQ(high, page->highLoader());
}

TEST_F(PageTest, MobileHighResLoadsAtOnceWithoutPreloader) {
    mg().mobile = true;
    writeNormalFiles(1);
    writePicture(fileOf("L", 0), 1200, 1600);
    auto page = loaded(props(0));
    // No time passes between the request and the check of the loader, in contrast to the
    // one-second delay on desktop.
    page->loadHighRes();
    EXPECT_EQ(nullptr, page->highPreloader);
    EXPECT_TRUE(page->highLoader());
    auto highArrived = count(*page, Page::LOADED_H);
    ASSERT_TRUE(pumpUntil([&] { return *highArrived > 0; }));
}

TEST_F(PageTest, MobileViewShownLargeAsksForHighResInsteadOfTheNormalFile) {
    mg().mobile = true;
    // At scale 2 the page covers more pixels than its normal picture has, which is what makes the
    // high-resolution file appropriate.
    holder->setScaleX(2);
    holder->setScaleY(2);
    writePicture(fileOf("L", 0), 1200, 1600);
    // The page is off the stage while it is made, so its first request is the normal file.
    auto page = Page::make(props(0));
    EXPECT_TRUE(page->normalLoader());
    holder->addChild(page);
    // The decision is asked for again now that the page is on the stage and its scale counts. No
    // normal file was written in this test, so the layer shown below can only come from the L
    // file.
    page->showHighResIfAppropriate();
    EXPECT_TRUE(page->highLoader());
    auto highArrived = count(*page, Page::LOADED_H);
    ASSERT_TRUE(pumpUntil([&] { return *highArrived > 0; }));
    EXPECT_TRUE(page->mcHigh->visible());
    // Resetting the horizontal scale is enough to hide the layer, although the vertical scale is
    // still 2.
    holder->setScaleX(1);
    page->showHighResIfAppropriate();
    EXPECT_FALSE(page->mcHigh->visible());
}

TEST_F(PageTest, ExceptionsNameTheirOwnFileOrLibraryClass) {
    pugi::xml_document doc;
    // The two names differ in case only, so a lookup that mixes up the file and the library class
    // would show. The pages keep handles into this document, so it has to stay alive.
    doc.load_string(
        "<e><page><no>4</no><filename>cover</filename><hard>true</hard></page>"
        "<page><no>5</no><filename>Cover</filename><source>class</source></page></e>");
    writePicture("data/N/cover.png", 600, 800);
    writePicture("data/L/Cover.png", 600, 800);
    // The library entry is a function that returns a new sprite. No file or loader is involved,
    // which is why the page can be loaded before any pumping.
    mg().addClassAsset("Cover", rt::Value(rt::ValueFunction([](const rt::ValueArray&) {
                           return rt::Value(std::static_pointer_cast<rt::DisplayObject>(std::make_shared<rt::Sprite>()));
                       })));

    PageProperties fileCover = props(4);
    fileCover.exception = doc.child("e").first_child();
    auto hard = loaded(fileCover);
    EXPECT_TRUE(hard->isHard());
    EXPECT_EQ(folder.string() + "/data/N/cover.png", hard->getImagePath("N"));
    EXPECT_EQ(folder.string() + "/data/L/cover.png", hard->getImagePath("L"));

    PageProperties classCover = props(5);
    classCover.exception = doc.child("e").last_child();
    auto page = make(classCover);
    EXPECT_FALSE(page->isHard());
    EXPECT_EQ(PageCore::LoadState::Loaded, page->state) << "the class is made at once";
    EXPECT_EQ(nullptr, page->normalLoader());
    EXPECT_TRUE(std::dynamic_pointer_cast<rt::Sprite>(page->mc->rawContent));
    // The high-res picture still comes from the book's own source, a file.
    page->loadHighRes(0.001);
    pumpFor(10);
    ASSERT_TRUE(page->highLoader());
    auto highArrived = count(*page, Page::LOADED_H);
    ASSERT_TRUE(pumpUntil([&] { return *highArrived > 0; }));

    classCover.page = 6;
    // The copied record still refers to the same node, so this edits the document itself. The
    // number has to be changed together with the page number above for the exception to match page
    // 6.
    classCover.exception.child("no").text().set("6");
    classCover.exception.child("filename").text().set("NoSuchCover");
    auto missing = make(classCover);
    EXPECT_NE(PageCore::LoadState::Loaded, missing->state);
    EXPECT_TRUE(logged("Page 6: no library class \"NoSuchCover\" for its picture"));
}

TEST_F(PageTest, VectorPagesComeFromTheVFolderAndAreNeverSmoothed) {
    writePicture("data/V/p001.png", 600, 800);
    PageProperties p = props(0);
    p.pagetype = "vector";
    p.lpagetype = "vector";
    auto page = loaded(p);
    EXPECT_EQ(folder.string() + "/data/V/p001.png", page->getImagePath("V"));
    // Asks for smoothing after the picture has arrived, when an ordinary page would get its
    // snapshot.
    page->smoothenContent();
    EXPECT_EQ(nullptr, page->mc->smoothContent);
}

TEST_F(PageTest, FileNamesThatLeaveTheBookFolderAreRefused) {
    pugi::xml_document doc;
    doc.load_string("<page><no>1</no><filename>../../../etc/passwd</filename></page>");
    // Tries both ways a record can lead out of the book: through the folder of the whole book and
    // through the file name of a single page.
    PageProperties up = props(0);
    up.remoteFolder = "../elsewhere";
    PageProperties exception = props(1);
    exception.exception = doc.first_child();
    for (const PageProperties& p : {up, exception}) {
        logLines.clear();
        auto page = make(p);
        EXPECT_EQ(nullptr, page->normalLoader()) << p.page;
        EXPECT_EQ(nullptr, page->preloader) << p.page;
        // A refused file is not a failed load. The state stays Normal since nothing was queued,
        // and the image path is empty.
        EXPECT_EQ(PageCore::LoadState::Normal, page->state) << p.page;
        EXPECT_EQ("", page->getImagePath("N"));
        EXPECT_TRUE(logged("refused")) << p.page;
        page->loadHighRes(0.001);
        pumpFor(10);
        EXPECT_EQ(nullptr, page->highLoader()) << "nor a high-res file";
    }
    EXPECT_EQ(nullptr, Page::pageLoader->currentLoader());
}

// The name rules are textual: a symbolic link in the book may still point anywhere.
TEST_F(PageTest, PageFilesWhoseLinksLeadOutOfTheBookFolderAreRefused) {
    // Lies beside the book folder, not in it, so the link targets really are outside. The test
    // therefore removes it itself at the end.
    const fs::path outside = folder.string() + "-outside";
    fs::create_directories(outside / "N");
    std::ofstream(outside / "secret.png") << "not the book's";
    struct Case {
        const char* what;
        int page;
        std::function<void()> link;
        bool refused;
    };
    // The links differ in kind. Page 1 makes the folder data/L itself a link, so that folder must
    // not exist beforehand, while the other two need data/N to be there, as creating a link does
    // not create its parent folders.
    const Case cases[] = {
        {"a file linked out", 0, [&] { fs::create_symlink(outside / "secret.png", folder / fileOf("N", 0)); }, true},
        {"a folder linked out", 1, [&] { fs::create_directory_symlink(outside / "N", folder / "data" / "L"); }, true},
        {"a file linked within the book", 2,
         [&] {
             writePicture("data/shared/blank.png", 600, 800);
             // A relative target is resolved from the folder that holds the link:
             // data/N/../shared/blank.png is data/shared/blank.png, still inside the book. A link
             // as such is therefore no ground for refusal.
             fs::create_symlink("../shared/blank.png", folder / fileOf("N", 2));
         },
         false},
    };
    fs::create_directories(folder / "data" / "N");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.link();
        logLines.clear();
        auto page = make(props(c.page));
        // Page 1 is tested through its L path because only the L folder was linked. Its normal
        // loader is not checked for that reason.
        const std::string size = c.page == 1 ? "L" : "N";
        if (c.refused) {
            EXPECT_EQ("", page->getImagePath(size));
            EXPECT_TRUE(logged("a link leads it out of the book folder")) << ::testing::PrintToString(logLines);
            if (size == "N") {
                EXPECT_EQ(nullptr, page->normalLoader()) << "nothing is loaded";
            }
        } else {
            // The path handed out is that of the link, not of the file it points to.
            EXPECT_EQ(folder.string() + "/" + fileOf("N", c.page), page->getImagePath("N"));
            ASSERT_TRUE(pumpUntil([&] { return page->state == PageCore::LoadState::Loaded; }));
        }
    }
    std::error_code ignored;
    // The overload with an error code does not throw, so trouble while cleaning up cannot fail the
    // test.
    fs::remove_all(outside, ignored);
}

TEST_F(PageTest, MissingBackgroundClassLeavesThePageWithoutOne) {
    // Puts a domain in place that knows the system classes but not the asset library, so the
    // lookup of the background class fails.
    mg().cxDomain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    writeNormalFiles(1);
    auto page = loaded(props(0));
    EXPECT_TRUE(logged("PageBG"));
    EXPECT_EQ(page->pageMask, page->content->getChildAt(0));
    // With no background the picture layer moves down from position 2 to position 1; the mask
    // stays at the bottom.
    EXPECT_EQ(page->mc, page->content->getChildAt(1));
}

// Pictures whose arrival draws their page's smoothed snapshot (here: fitted to the page) go over one
// per frame: one that arrives after a snapshot was drawn since the last frame waits (still loading,
// no event, not queued again when asked for) and goes over in the first frame that drew none.
// Pictures without a snapshot go over at once; a page that lets go of its pixels meanwhile is not
// handed its picture.
TEST_F(PageTest, PicturesThatDrawASnapshotAreHandedOverOnePerFrame) {
    writeNormalFiles(4);
    // Overwrites two of the four files with pictures 2 pixels too wide. Those get fitted to the
    // page, and so need a drawn snapshot. Pages 0 and 3 keep pictures of the page's own size.
    for (int no : {1, 2}) writePicture(fileOf("N", no), 602, 800);
    auto& clock = rt::Scheduler::instance();
    auto busy = loaded(props(0));
    busy->smoothenContent();
    ASSERT_TRUE(busy->mc->smoothContent);
    // A snapshot of the busy page is drawn before every move of the clock. Each move ends at the
    // first instant due, so a frame is always the last thing it runs: a picture whose file finishes
    // decoding while that frame runs arrives in the next move, after the next snapshot, as it would
    // had it finished a moment earlier.
    auto pumpDrawing = [&](const std::function<bool()>& done) {
        // The limit is real time, because decoding happens in real time and the scheduler's clock
        // would not bound it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock.waitForWork(2);
            // Dropping the snapshot and asking for it again forces a new drawing; asking alone
            // would find the old one still in place.
            busy->unsmoothenContent();
            busy->smoothenContent();
            clock.advance(std::min(5.0, clock.nextDueIn()));
        }
        return true;
    };

    auto plain = make(props(3));
    auto plainArrived = count(*plain, Page::LOADED_N);
    bool plainWaited = false;
    ASSERT_TRUE(pumpDrawing([&] {
        // Sampled on each round and remembered, since a wait that began and ended between two
        // checks at the end would go unnoticed.
        plainWaited = plainWaited || SnapshotPacer::waiting(plain.get());
        return *plainArrived > 0;
    }));
    EXPECT_FALSE(plainWaited) << "a picture shown as loaded goes over at once";

    auto page = make(props(1));
    page->smoothenContent();
    auto arrived = count(*page, Page::LOADED_N);
    ASSERT_TRUE(pumpDrawing([&] { return SnapshotPacer::waiting(page.get()); }));
    const double since = clock.now();
    // 200 ms are about six frames of 33.3 ms, and a snapshot was drawn before each of them. The
    // picture must still be held back after all of them.
    ASSERT_TRUE(pumpDrawing([&] { return clock.now() >= since + 200; }));
    EXPECT_EQ(0, *arrived);
    EXPECT_EQ(PageCore::LoadState::Loading, page->state);
    EXPECT_EQ(nullptr, page->mc->rawContent);
    const auto loader = page->normalLoader();
    EXPECT_EQ(page, Page::getPage(1));
    EXPECT_EQ(loader, page->normalLoader()) << "asked for, the waiting page loads nothing again";
    // The loader has finished and left the queue, though the page is still Loading. The lookup
    // must not take that for a reason to load again.
    EXPECT_FALSE(Page::pageLoader->inQueue(loader));

    // The frame after the busy page's last snapshot draws none of its own; the next one hands over.
    busy->unsmoothenContent();
    busy->smoothenContent();
    // This frame closes the interval in which the busy page drew, so it hands nothing over. The
    // frame after it closes an interval without a drawing, and the waiting picture goes over in
    // that one.
    clock.advance(1000.0 / 30);
    EXPECT_EQ(0, *arrived);
    clock.advance(1000.0 / 30);
    EXPECT_EQ(1, *arrived);
    EXPECT_EQ(PageCore::LoadState::Loaded, page->state);
    EXPECT_EQ(loader, page->mc->rawContent);
    ASSERT_TRUE(page->mc->smoothContent);
    EXPECT_EQ(page->mc, page->mc->smoothContent->parent()) << "smoothed as wished";

    auto released = make(props(2));
    released->smoothenContent();
    auto releasedArrived = count(*released, Page::LOADED_N);
    ASSERT_TRUE(pumpDrawing([&] { return SnapshotPacer::waiting(released.get()); }));
    // Must withdraw the page from the waiting line as well as free its pixels; otherwise the next
    // quiet frame would bring the picture back.
    released->releasePixels();
    EXPECT_FALSE(SnapshotPacer::waiting(released.get()));
    pumpFor(200);
    EXPECT_EQ(0, *releasedArrived);
    EXPECT_EQ(PageCore::LoadState::Normal, released->state);
    EXPECT_EQ(nullptr, released->mc->rawContent);
    EXPECT_FALSE(released->holdsPixels());
}

// Made from the picture's pixels alone, the snapshot of an opaque page-sized picture under the
// sharpen is the one drawing the page's normal layer gives, pixel for pixel, edges included.
TEST_F(PageTest, ASharpenedSnapshotFromThePixelsIsTheDrawnOne) {
    const fs::path path = folder / fileOf("N", 0);
    fs::create_directories(path.parent_path());
    // Each channel changes from pixel to pixel in its own way, so a shifted row, a swapped channel
    // or a wrongly treated edge shows up as a difference. The alpha is 0xFF throughout, since the
    // shortcut is meant for opaque pictures.
    std::ofstream(path, std::ios::binary) << rt::test::encodePng(600, 800, [](int x, int y) {
        return 0xFF000000u | uint32_t((x * 37 + y * 11) % 256) << 16 | uint32_t((x * y) % 251) << 8 | uint32_t((x ^ y) & 0xFF);
    }, false);
    auto page = loaded(props(0));
    auto picture = pictureOf(*page->mc);
    ASSERT_TRUE(picture && picture->bitmapData());
    ASSERT_EQ(1u, picture->filters().size());
    const auto& sharpen = dynamic_cast<const rt::ConvolutionFilter&>(*picture->filters()[0]);
    // Checks the precondition of make(): these pixels, this filter and this target size must
    // qualify before the result means anything.
    ASSERT_TRUE(SharpenedSnapshot::applies(*picture->bitmapData(), sharpen, 600, 800));
    const auto made = SharpenedSnapshot::make(*picture->bitmapData(), sharpen);
    page->smoothenContent();
    ASSERT_TRUE(page->mc->smoothContent);
    const auto drawn = page->mc->smoothContent->bitmapData();
    ASSERT_EQ(drawn->width(), made->width());
    ASSERT_EQ(drawn->height(), made->height());
    // Counts the differing pixels among 600 x 800 = 480000, but reports the first five only, so
    // that a broad mismatch does not flood the output. The counter goes on after that, so the
    // final number is complete.
    int differ = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            if (drawn->getPixel32(x, y) != made->getPixel32(x, y) && ++differ <= 5)
                ADD_FAILURE() << x << "," << y << std::hex << " drawn " << drawn->getPixel32(x, y) << " made "
                              << made->getPixel32(x, y);
    EXPECT_EQ(0, differ);
}

// A picture shown at its own size gets its snapshot from a worker: it goes over with it, without
// waiting for a frame that drew none, and shows what a drawing shows; a page that lets go of its
// pixels while the worker is at it is not handed its picture.
TEST_F(PageTest, ASnapshotOfAPictureAtItsOwnSizeIsMadeOffTheMainThread) {
    writeNormalFiles(3);
    auto& clock = rt::Scheduler::instance();
    auto busy = loaded(props(0));
    busy->smoothenContent();
    auto page = make(props(1));
    page->smoothenContent();
    auto arrived = count(*page, Page::LOADED_N);
    bool waited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (*arrived == 0 && std::chrono::steady_clock::now() < deadline) {
        clock.waitForWork(2);
        // Drawing on each round leaves no quiet frame, so a picture that depended on one would
        // stay waiting until the deadline. Arriving anyway shows that this picture takes the other
        // way.
        busy->unsmoothenContent();
        busy->smoothenContent();  // every frame draws a snapshot
        clock.advance(5);
        waited = waited || SnapshotPacer::waiting(page.get());
    }
    ASSERT_EQ(1, *arrived);
    EXPECT_FALSE(waited);
    ASSERT_TRUE(page->mc->smoothContent);
    EXPECT_EQ(page->mc, page->mc->smoothContent->parent());
    const auto made = page->mc->smoothContent->bitmapData()->clone();  // unsmoothing frees the shown one
    // Discards the snapshot that came with the picture, so that the next request has to draw one
    // on this thread. The two are then compared at three corners, the middle and the left edge.
    page->unsmoothenContent();
    EXPECT_EQ(nullptr, page->mc->smoothContent);
    page->smoothenContent();
    ASSERT_TRUE(page->mc->smoothContent);
    const auto drawn = page->mc->smoothContent->bitmapData();
    for (auto [x, y] : {std::pair{0, 0}, {599, 799}, {300, 400}, {0, 400}, {599, 0}})
        EXPECT_EQ(drawn->getPixel32(x, y), made->getPixel32(x, y)) << x << "," << y;

    auto released = make(props(2));
    const auto releaseAtArrival = [&](const std::shared_ptr<rt::Loader>& loader) {
        // The lookup runs while the file has arrived but the page is not yet Loaded, the moment at
        // which a second load could be started by mistake. Only then are the pixels let go.
        EXPECT_EQ(released, Page::getPage(2));
        EXPECT_EQ(loader, released->normalLoader()) << "asked for while the worker makes its snapshot, it loads nothing again";
        released->releasePixels();
    };
    // The 0 means that the action ran and no LOADED_N followed.
    EXPECT_EQ(0, loadedAfterActingAtArrival(released, releaseAtArrival));
    EXPECT_EQ(PageCore::LoadState::Normal, released->state);
    EXPECT_FALSE(released->holdsPixels());
}

// A book closed while a worker makes a page's snapshot hands the page nothing afterwards.
TEST_F(PageTest, DisposeWhileAWorkerMakesASnapshotHandsNothingOver) {
    writeNormalFiles(1);
    auto page = make(props(0));
    // Closing the book from within the arrival's own event is the tightest case: the snapshot has
    // been asked for and its result comes back to a page already disposed of.
    EXPECT_EQ(0, loadedAfterActingAtArrival(page, [](const std::shared_ptr<rt::Loader>&) { Page::dispose(); }));
    EXPECT_EQ(nullptr, page->mc->rawContent);
    EXPECT_EQ(0, page->mc->numChildren());
}

TEST_F(PageTest, DisposeReleasesThePagesAndEmptiesBothQueues) {
    writeNormalFiles(6);
    std::vector<std::shared_ptr<Page>> made;
    int arrivals = 0;
    // Page 7 has no file among the six written, so the queue also holds a load that would fail.
    // The vector follows this order, not the page numbers: made[2] is page 7 and made[5] is page
    // 5.
    for (int i : {0, 1, 7, 3, 4, 5}) {
        made.push_back(make(props(i)));
        made.back()->addEventListener(Page::LOADED_N, [&arrivals](rt::Event&) { ++arrivals; });
    }
    // Gives the disposal something of each kind to undo: a cached copy here, a delayed request
    // that has not become a load below, and the files still queued.
    made[0]->precache();
    made[1]->loadHighRes(0.001);
    // A reference of its own keeps the queue alive, because the disposal sets the static one to
    // null and the queue has to be examined afterwards.
    auto queue = Page::pageLoader;
    ASSERT_TRUE(queue->inQueue(made[5]->normalLoader()));

    Page::dispose();
    EXPECT_FALSE(made[0]->cached());
    EXPECT_TRUE(Page::pages().empty());
    EXPECT_TRUE(Page::cachedPages().empty());
    EXPECT_TRUE(Page::displayedPages.empty());
    EXPECT_FALSE(Page::currentPage());
    EXPECT_EQ(nullptr, Page::pageLoader);
    EXPECT_EQ(nullptr, Page::highPageLoader);
    EXPECT_FALSE(queue->inQueue(made[5]->normalLoader()));
    EXPECT_EQ(nullptr, queue->currentLoader());
    // Long enough for the queued files and the delayed request to have come through if the
    // disposal had left them in place.
    pumpFor(300);
    EXPECT_EQ(0, arrivals) << "nothing queued before the disposal arrives";
    EXPECT_EQ(nullptr, made[1]->highLoader()) << "the delayed high-res request was dropped";
    EXPECT_TRUE(made[2]->getProperties().ext.empty()) << "the pages forgot their records";
}

TEST_F(PageTest, RegistryLookups) {
    auto zero = make(props(0));
    auto five = make(props(5));
    EXPECT_EQ(nullptr, Page::getPage(-1));
    EXPECT_EQ(nullptr, Page::getPage(3)) << "without a controller nothing makes missing pages";
    EXPECT_EQ(nullptr, Page::pages().at(3)) << "numbers not asked for are holes";
    // The registry is indexed by page number, so making page 5 stretches it to the slots 0 to 5,
    // with nulls at the numbers not made.
    EXPECT_EQ(6u, Page::pages().size());

    Page::displayedPages = {five};
    EXPECT_TRUE(Page::isVisible(*five));
    EXPECT_FALSE(Page::isVisible(*zero));

    // Maps a page to the odd page that opens its spread: 4 gives 3 and 3 stays 3. Page 0 gives -1,
    // as there is no odd page before it, and negative numbers give 0.
    const std::pair<int, int> oddified[] = {{0, -1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 5}, {-1, 0}, {-3, 0}};
    for (auto [no, left] : oddified) EXPECT_EQ(left, Page::oddify(no)) << no;

    // cleanCache keeps the listed regions cached and live, and drops every other bitmap.
    auto one = make(props(1));
    for (const auto& page : {zero, five, one}) {
        // Each page is cached and then switched to its copy, so that the clean-up has both a
        // bitmap to judge and live content to put back.
        page->precache();
        page->rasterize();
    }
    Page::cleanCache({five, zero});
    for (const auto& page : {zero, five}) {
        EXPECT_TRUE(page->cached()) << page->id;
        EXPECT_EQ(page->container, page->content->parent()) << page->id;
    }
    EXPECT_FALSE(one->cached());
    // A page that loses its copy must get its live content back too, or it would have nothing to
    // show.
    EXPECT_EQ(one->container, one->content->parent());
    EXPECT_EQ(2u, Page::cachedPages().size());
}

TEST_F(PageTest, BrightnessDimsEveryPageAndIsKeptInTheStore) {
    rt::Value store = useStore();
    auto zero = make(props(0));
    auto five = make(props(5));
    EXPECT_EQ(nullptr, zero->brightnessMC) << "no value stored yet";
    // An undefined value means that nothing is stored, so it must neither create dimming layers
    // nor save anything.
    Page::changeBrightness(rt::Value());
    EXPECT_EQ(nullptr, zero->brightnessMC);
    EXPECT_EQ(0, flushes);

    Page::changeBrightness(rt::Value(0.3));
    for (const auto& page : {zero, five}) {
        ASSERT_TRUE(page->brightnessMC);
        EXPECT_DOUBLE_EQ(0.3, page->brightnessMC->alpha());
        // The cover lies over the whole page, so it must not take the mouse input meant for what
        // is beneath it.
        EXPECT_FALSE(page->brightnessMC->mouseEnabled());
        EXPECT_DOUBLE_EQ(600, page->brightnessMC->width());
    }
    EXPECT_DOUBLE_EQ(0.3, store.get("data").get("pageBrightness").toNumber());
    // One save for the whole change, although two pages were dimmed.
    EXPECT_EQ(1, flushes);
    auto later = make(props(7));
    ASSERT_TRUE(later->brightnessMC) << "a page made later takes the stored value";
    EXPECT_DOUBLE_EQ(0.3, later->brightnessMC->alpha());
    // The cover has to be the topmost child so that it dims whatever the page shows.
    EXPECT_EQ(later->brightnessMC, later->content->getChildAt(later->content->numChildren() - 1));
}

TEST_F(PageTest, FullPageBoxIsOpaqueOverTheNormalPicture) {
    writeNormalFiles(1);
    auto page = loaded(props(0));
    auto box = page->createFullPageBox(0x112233, 0.2);
    EXPECT_DOUBLE_EQ(600, box->width());
    EXPECT_DOUBLE_EQ(800, box->height());
    // Starts fully transparent, so any transparency in the box would remain visible. A fill
    // thinned to 0.2 would leave an alpha near 0.2 x 255 = 51 instead of 255.
    rt::BitmapData pixels(10, 10, true, 0);
    pixels.draw(*box);
    EXPECT_EQ(0xFF112233u, pixels.getPixel32(5, 5)) << "the alpha argument does not thin the fill";
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The engine's asset library holds every class the engine looks up, with the children and frame
// labels that the engine reads.
TEST_F(PageTest, AssetLibraryHasEveryClassAndPartTheEngineReads) {
    struct Part {
        const char* className;
        std::vector<std::string> path;    // child names from the instance down; empty: the instance
        std::vector<std::string> labels;  // frame labels the part must have
    };
    // A row reads as a walk from a new instance: AudioBox, then icons, then pauseBtn, then icon,
    // which must have the labels pause and play. A class appears once for each part to be checked
    // in it.
    const Part parts[] = {
        {"PageBG", {}, {}},
        {"PreloaderNormal", {"anim"}, {}},
        {"PreloaderHigh", {"anim"}, {}},
        {"PageShadowTop", {}, {}},
        {"PageShadowBottom", {}, {}},
        {"SpineShadow", {}, {}},
        {"ZoomCloseBtn", {}, {}},
        {"ZoomCloseBG", {}, {}},
        {"ZoomSlider", {"bg"}, {}},
        {"ZoomSlider", {"bgDone"}, {}},
        {"ZoomSlider", {"head"}, {}},
        {"ZoomSlider", {"percentTxt"}, {}},
        {"ZoomModeIcons", {"auto"}, {"on", "off"}},
        {"ZoomModeIcons", {"pause"}, {"on", "off"}},
        {"ZoomModeIcons", {"drag"}, {"on", "off"}},
        {"BtnBox", {"bg"}, {}},
        {"VideoBox", {"bg"}, {}},
        {"VideoBox", {"preloader"}, {}},
        {"ZoomBox", {"bg"}, {}},
        {"ZoomBox", {"zoomBtn", "captionTxt"}, {}},
        {"AudioBox", {"bg"}, {"active"}},
        {"AudioBox", {"bg", "over"}, {}},
        {"AudioBox", {"bg", "active"}, {}},
        {"AudioBox", {"playBtn", "captionTxt"}, {}},
        {"AudioBox", {"icons", "stopBtn"}, {}},
        {"AudioBox", {"icons", "pauseBtn", "icon"}, {"pause", "play"}},
        {"AudioController", {"track"}, {}},
        {"AudioController", {"trackHead"}, {"out", "over", "press"}},
        {"Listencaption", {}, {}},
        {"Enlargecaption", {}, {}},
    };
    for (const Part& part : parts) {
        std::shared_ptr<rt::DisplayObject> object = mg().newInstance(part.className);
        ASSERT_TRUE(object) << part.className;
        for (const std::string& name : part.path) {
            auto container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(object);
            // A part that is not a container gives null as well, so the assertion below reports
            // the name that could not be reached.
            object = container ? container->getChildByName(name) : nullptr;
            ASSERT_TRUE(object) << part.className << " has no " << name;
        }
        // Only parts with labels have to be movie clips; for the others it is enough that they
        // exist.
        if (part.labels.empty()) continue;
        auto clip = std::dynamic_pointer_cast<rt::MovieClip>(object);
        ASSERT_TRUE(clip) << part.className;
        // Jumping to a label that the clip lacks is expected to throw, which is how a missing
        // label is found.
        for (const std::string& label : part.labels) EXPECT_NO_THROW(clip->gotoAndStop(label)) << part.className << " " << label;
    }
    auto preloader = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg().newInstance("PreloaderNormal"));
    auto anim = std::dynamic_pointer_cast<rt::MovieClip>(preloader->getChildByName("anim"));
    ASSERT_TRUE(anim);
    // The engine needs a frame for each percent of progress, so 100 is the least that will do.
    EXPECT_GE(anim->totalFrames(), 100);
    rt::Scheduler::instance().advance(200);
    EXPECT_FALSE(anim->isPlaying()) << "the bar moves only with the load";
    EXPECT_EQ(1, anim->currentFrame());
    // Width of the bar on the first frame, as the yardstick for the full one: at frame 100 it must
    // be more than 50 times as wide.
    const double empty = anim->getChildAt(0)->width();
    anim->gotoAndStop(100);
    EXPECT_GT(anim->getChildAt(0)->width(), 50 * empty);
    for (const char* shadow : {"PageShadowTop", "PageShadowBottom", "SpineShadow"}) {
        // The cast gives null both for a missing class and for one that cannot have children, and
        // either fails the assertion below.
        auto instance = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg().newInstance(shadow));
        ASSERT_TRUE(instance && instance->numChildren() > 0) << shadow << ": the strip is its first child";
    }
}

}  // namespace
}  // namespace engine::test
