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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/control/CXAPI.h"
#include "engine/control/Controller.h"
#include "engine/control/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/page/Page.h"
#include "engine/control/registerEngineClasses.h"
#include "engine/transitions/CurlGeometry.h"
#include "engine/transitions/PageFlip.h"
#include "engine/transitions/PageSlide.h"
#include "runtime/input/InputInjector.h"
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
        const LoadedModule loaded = loadModuleFile(std::string(READER_ENGINE_DIR) + "/Corvadex.mod");
        root = std::dynamic_pointer_cast<CorvadexV2>(loaded.root);
        ASSERT_TRUE(root) << "the module's root is not the engine: " << loaded.error;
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

    // Where a pixel of the page's file shows. The file's bitmap keeps its place in the page's normal
    // layer also while a smoothed copy shows in its stead.
    rt::Point pictureToStage(int no, rt::Point pixel) const {
        return Page::madePage(no)->mc->localToGlobal(pagePicture(no)->matrix().transformPoint(pixel));
    }

    void render() {
        renderer.invalidate();
        renderer.render(*stage, surface);
    }

    // Probes across page `no`'s picture match the page file's own pixels on the screen as it was
    // last rendered.
    void expectPageOnScreen(int no) {
        SCOPED_TRACE("page " + std::to_string(no));
        render();
        auto picture = pagePicture(no);
        ASSERT_TRUE(picture);
        const auto& pixels = *picture->bitmapData();
        int matching = 0, probes = 0;
        for (int gx = 0; gx < kGridX; ++gx)
            for (int gy = 0; gy < kGridY; ++gy) {
                const int px = (2 * gx + 1) * pixels.width() / (2 * kGridX);
                const int py = (2 * gy + 1) * pixels.height() / (2 * kGridY);
                const rt::Point onStage = pictureToStage(no, {px + 0.5, py + 0.5});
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
    }

    // The screen shows page `no` alone in the slide's one-page window.
    void expectScreenShows(int no) {
        expectPageOnScreen(no);
        for (int x : {40, kStageW - 40}) EXPECT_EQ(kBackground & 0xFFFFFF, pixelAt(surface, x, kStageH / 2)) << x;
    }

    std::shared_ptr<PageFlip> flip() const {
        return std::dynamic_pointer_cast<PageFlip>(Manager::getInstance().controller->transition);
    }

    // Frames until the curl has stopped turning (at most 3 s), then until the pages' pictures have
    // arrived and faded in.
    void settleCurl(const std::vector<int>& pages) {
        for (int i = 0; i < 90 && flip()->turning(); ++i) rt::Scheduler::instance().advance(kFrameMs);
        ASSERT_FALSE(flip()->turning());
        for (int no : pages)
            ASSERT_TRUE(runUntil([&] { return pagePicture(no) != nullptr; })) << "page " << no << " did not load";
        for (int i = 0; i < 30; ++i) rt::Scheduler::instance().advance(kFrameMs);
    }

    // The page at a stage point of a curled frame, by the fold: beyond it the turning page, on the
    // corner's side of it the page below, elsewhere the front page of that half. Nothing for points
    // off the spread or near the fold or the spine, where shadows darken the pages.
    std::shared_ptr<Page> expectedPageAt(rt::Point onStage) const {
        const auto& f = *flip();
        const double W = 600, H = 800;
        const rt::Point p = f.pageContainer()->globalToLocal(onStage);
        if (p.x < 4 || p.x > 2 * W - 4 || p.y < 4 || p.y > H - 4 || std::abs(p.x - W) < 40) return nullptr;
        const CurlFrame frame = curlFrame(W, H, f.corner(), *f.latest());
        const CurlPoint a = frame.edge1, b = frame.edge2;
        const double fold = std::abs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / std::hypot(b.x - a.x, b.y - a.y);
        if (fold < 70) return nullptr;
        if (inside(frame.upperPolygon, p)) return f.rotatingPage();
        if (inside(frame.lowerPolygon, p)) return f.underneathPage();
        const bool facing = (p.x < W) != f.corner().left();
        if (facing && frame.darkAlpha > 0.02) return nullptr;  // under the dark box
        return p.x < W ? f.front().left : f.front().right;
    }

    static bool inside(const std::vector<CurlPoint>& polygon, rt::Point p) {
        bool in = false;
        for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const CurlPoint a = polygon[i], b = polygon[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    }

    // The pixel of page `no`'s file that shows at a stage point, when the page covers it.
    std::optional<uint32_t> filePixelAt(const std::shared_ptr<Page>& page, rt::Point onStage) const {
        auto picture = page ? pagePicture(page->id) : nullptr;
        if (!picture) return std::nullopt;
        const rt::Point local = picture->matrix().inverted().transformPoint(page->mc->globalToLocal(onStage));
        const auto& pixels = *picture->bitmapData();
        // Edges blend with what lies under them.
        constexpr double kEdge = 5;
        if (local.x < kEdge || local.y < kEdge || local.x >= pixels.width() - kEdge || local.y >= pixels.height() - kEdge)
            return std::nullopt;
        return pixels.getPixel(int(local.x), int(local.y));
    }

    // A curled frame on the screen: across the spread, where the page expected by the fold differs
    // from the other pages of the turn, the screen shows the expected one.
    void expectCurledFrame(int fewestTelling = 50) {
        SCOPED_TRACE("curled frame");
        render();
        const auto& f = *flip();
        const std::shared_ptr<Page> pages[] = {f.rotatingPage(), f.underneathPage(), f.front().left, f.front().right};
        int telling = 0, matching = 0;
        for (int x = 2; x < kStageW; x += 3)
            for (int y = 2; y < kStageH; y += 3) {
                const rt::Point at{x + 0.5, y + 0.5};
                auto expected = expectedPageAt(at);
                auto mine = filePixelAt(expected, at);
                if (!mine) continue;
                bool tells = true;
                for (const auto& other : pages)
                    if (other && other != expected)
                        if (auto theirs = filePixelAt(other, at); theirs && channelDistance(*theirs, *mine) < 60)
                            tells = false;
                // Only where the page is flat: scaling blends the edges of letters and lines.
                for (double dx : {-2.0, 0.0, 2.0})
                    for (double dy : {-2.0, 0.0, 2.0})
                        if (auto around = filePixelAt(expected, {at.x + dx, at.y + dy}))
                            tells = tells && channelDistance(*around, *mine) <= 16;
                if (!tells) continue;
                ++telling;
                if (channelDistance(pixelAt(surface, x, y), *mine) <= 30) ++matching;
            }
        EXPECT_GT(telling, fewestTelling) << "probes that tell the pages apart";
        EXPECT_GE(matching, telling * 9 / 10) << matching << " of " << telling;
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

TEST_F(EndToEndTest, ArabicBookOpensOnTheCurlAsARightToLeftSpreadWithItsHardCover) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    EXPECT_FALSE(logged("is not built in")) << ::testing::PrintToString(logLines);
    ASSERT_TRUE(flip());
    EXPECT_TRUE(root->rtl());
    EXPECT_FALSE(logged("failed to load")) << "the asset library loads";
    // Two 600 x 800 pages fit the 1000 x 700 frame by width; the cover stands alone in the middle.
    EXPECT_NEAR(1000.0 / 1200, flip()->view()->scaleX(), 1e-12);
    EXPECT_DOUBLE_EQ(250, flip()->view()->x());
    EXPECT_DOUBLE_EQ(17, flip()->view()->y());
    ASSERT_TRUE(flip()->front().left);
    EXPECT_EQ(0, flip()->front().left->id) << "right to left, the cover stands on the left";
    EXPECT_EQ(nullptr, flip()->front().right);
    EXPECT_TRUE(flip()->front().left->isHard());
    ASSERT_NO_FATAL_FAILURE(settleCurl({0}));
    expectPageOnScreen(0);
    EXPECT_EQ(kBackground & 0xFFFFFF, pixelAt(surface, 100, kStageH / 2)) << "beside the cover";
    const auto sizes = root->getPageSizes();
    ASSERT_TRUE(sizes.N);
    EXPECT_DOUBLE_EQ(600, sizes.N->width);
    EXPECT_DOUBLE_EQ(800, sizes.N->height);
}

// Every page in turn, then back to the cover in one jump: each move announces itself, arrives on
// the right page, and the screen shows that page's file.
TEST_F(EndToEndTest, TurnsThroughEveryPageOfTheRightToLeftBookOnTheSlide) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    root->selectTransition("PageSlide");
    EXPECT_EQ(std::vector<std::string>{"NEW_PAGE 0"}, take());
    ASSERT_TRUE(slide());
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

// The Arabic book turned with the curl by call: forwards off the hard cover, a soft turn whose
// curled frame shows each page where the fold puts it, back again, and a go-to to the back cover.
TEST_F(EndToEndTest, TurnsTheRightToLeftBookWithTheCurlByCall) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    ASSERT_NO_FATAL_FAILURE(settleCurl({0}));
    root->nextPage();
    EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, take());
    ASSERT_NO_FATAL_FAILURE(settleCurl({1, 2, 3, 4}));
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 1,2", "NEW_PAGE 1,2"}), take());
    EXPECT_EQ(1, flip()->front().right->id) << "right to left, the spread's lower page is on the right";
    EXPECT_EQ(2, flip()->front().left->id);
    EXPECT_DOUBLE_EQ(0, flip()->view()->x()) << "the spine in the middle";
    expectPageOnScreen(1);
    expectPageOnScreen(2);

    root->nextPage();
    EXPECT_EQ(std::vector<std::string>{"TRANSITION_STARTED"}, take());
    for (int i = 0; i < 7; ++i) rt::Scheduler::instance().advance(kFrameMs);
    EXPECT_TRUE(flip()->corner().left()) << "forwards is the left-hand corner";
    expectCurledFrame();
    ASSERT_NO_FATAL_FAILURE(settleCurl({3, 4}));
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 3,4", "NEW_PAGE 3,4"}), take());
    expectPageOnScreen(3);
    expectPageOnScreen(4);

    root->prevPage();
    for (int i = 0; i < 7; ++i) rt::Scheduler::instance().advance(kFrameMs);
    EXPECT_TRUE(flip()->corner().right);
    expectCurledFrame();
    ASSERT_NO_FATAL_FAILURE(settleCurl({1, 2}));
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 1,2", "NEW_PAGE 1,2"}), take());

    root->prevPage();
    ASSERT_NO_FATAL_FAILURE(settleCurl({0}));
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 0", "NEW_PAGE 0"}), take());
    EXPECT_DOUBLE_EQ(250, flip()->view()->x()) << "the cover back in the middle";
    expectPageOnScreen(0);

    root->gotoPage(11);
    ASSERT_NO_FATAL_FAILURE(settleCurl({11}));
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 1,2", "NEW_PAGE 3,4", "NEW_PAGE 5,6",
                                        "NEW_PAGE 7,8", "REACHED_TARGET 11", "NEW_PAGE 11"}),
              take());
    EXPECT_EQ(11, flip()->front().right->id);
    EXPECT_DOUBLE_EQ(-250, flip()->view()->x()) << "the back cover alone in the middle";
    expectPageOnScreen(11);
    root->nextPage();
    rt::Scheduler::instance().advance(30 * kFrameMs);
    EXPECT_TRUE(take().empty()) << "no turn past the back cover";
}

// A mouse drag on a corner curls the page with the pointer; released past the spine it turns.
TEST_F(EndToEndTest, DraggingACornerOfTheCurlTurnsThePage) {
    ASSERT_NO_FATAL_FAILURE(startOn("arabic-geography"));
    rt::InputInjector input(stage);
    // A double click on the hard cover's corner turns it.
    ASSERT_NO_FATAL_FAILURE(settleCurl({0}));
    input.click(255, 40);
    rt::Scheduler::instance().advance(5 * kFrameMs);
    input.click(255, 40);
    ASSERT_NO_FATAL_FAILURE(settleCurl({1, 2, 3, 4}));
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "REACHED_TARGET 1,2", "NEW_PAGE 1,2"}), take());
    auto dragTo = [&](rt::Point from, rt::Point to, int steps, int stepsBeforeCheck) {
        input.move(from.x, from.y);
        input.press(from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            rt::Scheduler::instance().advance(kFrameMs);
            input.move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            if (i == stepsBeforeCheck) {
                rt::Scheduler::instance().advance(kFrameMs);
                EXPECT_EQ(PageFlip::State::Drag, flip()->state());
                expectCurledFrame(20);
            }
        }
        rt::Scheduler::instance().advance(kFrameMs);
        input.release(to.x, to.y);
    };
    // The top-left corner (forwards, right to left) pulled across the spine.
    dragTo({20, 30}, {900, 60}, 20, 13);
    EXPECT_EQ(PageFlip::State::Release, flip()->state());
    EXPECT_EQ(PageFlip::Substate::Flip, flip()->substate());
    ASSERT_NO_FATAL_FAILURE(settleCurl({3, 4}));
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 3,4", "NEW_PAGE 3,4"}), take());
    expectPageOnScreen(3);
    expectPageOnScreen(4);

    // The top-right corner back, let go before the spine: the page falls back.
    dragTo({985, 30}, {600, 60}, 10, 9);
    EXPECT_EQ(PageFlip::Substate::Return, flip()->substate());
    ASSERT_NO_FATAL_FAILURE(settleCurl({3, 4}));
    EXPECT_TRUE(take().empty());
    // And again past the spine: back to the first spread.
    dragTo({985, 30}, {100, 60}, 20, 12);
    ASSERT_NO_FATAL_FAILURE(settleCurl({1, 2}));
    EXPECT_EQ((std::vector<std::string>{"REACHED_TARGET 1,2", "NEW_PAGE 1,2"}), take());
    expectPageOnScreen(1);
}

}  // namespace
}  // namespace engine::test
