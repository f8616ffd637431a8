// The engine as the reader runs it: the engine module file loaded through a Loader, started on a
// sample book that the build made, turned through every page on the virtual clock and drawn by
// the renderer.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/CXAPI.h"
#include "engine/Controller.h"
#include "engine/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/registerEngineClasses.h"
#include "engine/transitions/PageSlide.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/render/Renderer.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/modules/ModuleLoader.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

constexpr double kFrameMs = 1000.0 / 30;
constexpr int kStageW = 1000, kStageH = 700;
constexpr uint32_t kBackground = 0xFF7A2020;  // unlike the paper and the cover

std::string booksDir() {
    if (const char* env = std::getenv("READER_BOOKS_DIR"); env && *env) return env;
    return READER_BOOKS_DIR;
}

// One screen pixel as 0xRRGGBB.
uint32_t pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        Page::dispose();
        Manager::resetInstance();
        registerEngineClasses();
        stage = rt::Stage::create(kStageW, kStageH);
        renderer.setBackgroundColor(kBackground);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStageW, kStageH);
    }

    void TearDown() override {
        cairo_surface_destroy(surface);
        Page::dispose();
        Manager::resetInstance();
    }

    // The engine root out of the module file, as a host gets it.
    void loadEngineModule() {
        auto loader = std::make_shared<rt::Loader>();
        bool done = false;
        std::string error;
        loader->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) { done = true; });
        loader->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR, [&](rt::Event& e) {
            error = static_cast<rt::IOErrorEvent&>(e).text();
            done = true;
        });
        loader->load(rt::URLRequest(std::string(READER_ENGINE_DIR) + "/Corvadex.mod"));
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        root = std::dynamic_pointer_cast<CorvadexV2>(loader->content());
        ASSERT_TRUE(root) << "the module's root is not the engine: " << error;
        for (const char* type : {CXAPI::READY, CXAPI::NEW_PAGE, CXAPI::REACHED_TARGET, CXAPI::TRANSITION_STARTED})
            root->addEventListener(type, [this](rt::Event& e) {
                auto* d = dynamic_cast<zentrik::DynamicEvent*>(&e);
                events.push_back(e.type() + (d ? " " + d->param.toString() : ""));
            });
    }

    // Starts the engine on a built sample book in a frame of the whole stage, as the reader does.
    void startOn(const std::string& book) {
        ASSERT_NO_FATAL_FAILURE(loadEngineModule());
        auto frame = std::make_shared<rt::Sprite>();
        frame->graphics().beginFill(0);
        frame->graphics().drawRect(0, 0, kStageW, kStageH);
        frame->graphics().endFill();
        rt::Value options = rt::ValueObject{
            {"frame", rt::Value(std::static_pointer_cast<rt::DisplayObject>(frame))},
            {"mobile", false},
            {"basePath", std::string(READER_ENGINE_DIR) + "/"},
            {"dataPath", booksDir() + "/" + book + "/"},
            {"hooksClass", rt::Value::object()},
            {"log", rt::ValueFunction([this](const rt::ValueArray& args) {
                 logLines.push_back(args.at(0).toString());
                 return rt::Value();
             })},
        };
        root->start(options);
        stage->addChild(root);
        rt::Scheduler::instance().advance(100);
        ASSERT_TRUE(pumpUntil([&] { return root->ready() || logged("could not be read"); }))
            << ::testing::PrintToString(logLines);
        ASSERT_TRUE(root->ready()) << ::testing::PrintToString(logLines);
        // The first page arrives inside the start, before the start's end is announced.
        ASSERT_EQ((std::vector<std::string>{"NEW_PAGE 0", "REACHED_TARGET 0", "READY"}), take());
    }

    // The root events since the last call.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    bool logged(const std::string& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    std::shared_ptr<PageSlide> slide() const {
        return std::dynamic_pointer_cast<PageSlide>(Manager::getInstance().controller->transition);
    }

    // Frames until the move has arrived (at most 3 s), then until page `no` shows its picture fully.
    void settleOn(int no) {
        for (int i = 0; i < 90 && !slide()->state().empty(); ++i) rt::Scheduler::instance().advance(kFrameMs);
        ASSERT_TRUE(runUntil([&] { return pagePicture(no) != nullptr; })) << "page " << no << " did not load";
        for (int i = 0; i < 30; ++i) rt::Scheduler::instance().advance(kFrameMs);  // the fade-in
    }

    // Frames on the virtual clock, with the loads' work taken in between, until `done` holds or 5 s
    // of real time pass.
    static bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt::Scheduler::instance().waitForWork(5);
            rt::Scheduler::instance().advance(kFrameMs);
        }
        return true;
    }

    // The decoded picture of the page's normal file, as the page holds it.
    std::shared_ptr<rt::Bitmap> pagePicture(int no) const {
        auto content = root->getPageContent(no);
        if (auto bitmap = std::dynamic_pointer_cast<rt::Bitmap>(content)) return bitmap;
        auto container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(content);
        if (!container || container->numChildren() == 0) return nullptr;
        return std::dynamic_pointer_cast<rt::Bitmap>(container->getChildAt(0));
    }

    static constexpr int kGridX = 24, kGridY = 32;

    // The screen shows page `no` alone: probes across the page match the page file's own pixels,
    // and the stage left and right of the one-page window shows the background.
    void expectScreenShows(int no) {
        SCOPED_TRACE("page " + std::to_string(no));
        renderer.invalidate();
        renderer.render(*stage, surface);
        auto picture = pagePicture(no);
        ASSERT_TRUE(picture);
        const auto& pixels = *picture->bitmapData();
        int matching = 0, probes = 0;
        for (int gx = 0; gx < kGridX; ++gx)
            for (int gy = 0; gy < kGridY; ++gy) {
                const int px = (2 * gx + 1) * pixels.width() / (2 * kGridX);
                const int py = (2 * gy + 1) * pixels.height() / (2 * kGridY);
                const rt::Point onStage = picture->localToGlobal({px + 0.5, py + 0.5});
                ASSERT_TRUE(onStage.x >= 0 && onStage.x < kStageW && onStage.y >= 0 && onStage.y < kStageH)
                    << onStage.x << ", " << onStage.y;
                ++probes;
                if (channelDistance(pixelAt(surface, int(onStage.x), int(onStage.y)), pixels.getPixel(px, py)) <= 24)
                    ++matching;
            }
        // Scaling blurs the odd probe that falls on the edge of a letter; the page as a whole must agree.
        EXPECT_GE(matching, probes * 97 / 100) << matching << " of " << probes << " probes match the page file";
        // The probes only tell the page from the stage when its paper differs from the background.
        const uint32_t paper = pixels.getPixel(pixels.width() / 20, pixels.height() / 20);
        ASSERT_GT(channelDistance(paper, kBackground & 0xFFFFFF), 60);
        for (int x : {40, kStageW - 40}) EXPECT_EQ(kBackground & 0xFFFFFF, pixelAt(surface, x, kStageH / 2)) << x;
    }

    // The page's file, by the book's naming (three digits, numbers from 1).
    static std::string fileOf(int no) {
        char name[32];
        std::snprintf(name, sizeof name, "page%03d.jpg", no + 1);
        return name;
    }

    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<CorvadexV2> root;
    rt::Renderer renderer;
    cairo_surface_t* surface = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
};

TEST_F(EndToEndTest, ArabicBookStartsOnTheSlideInPlaceOfTheMissingPageCurl) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    EXPECT_TRUE(logged("transition \"PageFlip\" is not built in; using PageSlide")) << ::testing::PrintToString(logLines);
    ASSERT_TRUE(slide());
    EXPECT_TRUE(root->rtl());
    EXPECT_EQ(0, root->currentPage());
    EXPECT_FALSE(logged("failed to load")) << "the asset library loads";
    // The 600 x 800 pages fit the 1000 x 700 frame by height, centred.
    EXPECT_DOUBLE_EQ(0.875, slide()->view()->scaleX());
    EXPECT_DOUBLE_EQ(237.5, slide()->view()->x());
    ASSERT_NO_FATAL_FAILURE(settleOn(0));
    EXPECT_TRUE(Page::madePage(0)->getImagePath().ends_with("data/N/" + fileOf(0)));
    expectScreenShows(0);
    const auto sizes = root->getPageSizes();
    ASSERT_TRUE(sizes.N);
    EXPECT_DOUBLE_EQ(600, sizes.N->width);
    EXPECT_DOUBLE_EQ(800, sizes.N->height);
}

// Every page in turn, then back to the cover in one jump: each move announces itself, arrives on
// the right page, and the screen shows that page's file.
TEST_F(EndToEndTest, TurnsThroughEveryPageOfTheRightToLeftBook) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    const int pages = std::stoi(root->getConfigVar("pages").at(0).text().get());
    ASSERT_EQ(12, pages);
    for (int no = 1; no < pages; ++no) {
        SCOPED_TRACE("to page " + std::to_string(no));
        const double before = slide()->strip()->x();
        root->nextPage();
        EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, take());
        rt::Scheduler::instance().advance(4 * kFrameMs);
        EXPECT_GT(slide()->strip()->x(), before) << "right to left: the next page comes in from the left";
        ASSERT_NO_FATAL_FAILURE(settleOn(no));
        EXPECT_EQ((std::vector<std::string>{"NEW_PAGE " + std::to_string(no), "REACHED_TARGET " + std::to_string(no)}),
                  take());
        EXPECT_EQ(no, root->currentPage());
        EXPECT_DOUBLE_EQ((no + 1) * 600.0, slide()->strip()->x());
        EXPECT_DOUBLE_EQ(-(no + 1) * 600.0, Page::madePage(no)->x());
        ASSERT_EQ(1u, root->getDisplayedPages().size());
        EXPECT_EQ(no, root->getDisplayedPages()[0]->id);
        EXPECT_TRUE(Page::madePage(no)->getImagePath().ends_with(fileOf(no)));
        expectScreenShows(no);
    }
    root->nextPage();
    rt::Scheduler::instance().advance(30 * kFrameMs);
    EXPECT_TRUE(take().empty()) << "no move past the last page";

    root->gotoPage(0);
    EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, take());
    ASSERT_NO_FATAL_FAILURE(settleOn(0));
    EXPECT_EQ((std::vector<std::string>{"NEW_PAGE 0", "REACHED_TARGET 0"}), take());
    expectScreenShows(0);
}

}  // namespace
}  // namespace engine::test
