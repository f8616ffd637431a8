#include "runtime/host/HeadlessHost.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/display/Graphics.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"
#include "tests/runtime/PixelProbe.h"
#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

void paint(Shape& s, uint32_t rgb, double w, double h) {
    s.graphics().clear();
    s.graphics().beginFill(rgb);
    s.graphics().drawRect(0, 0, w, h);
    s.graphics().endFill();
}

// A 64x48 stage with a 20x20 square at (10,10) that counts the frames it hears.
class HeadlessHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        paint(*square, 0x2060C0, 20, 20);
        square->setX(10);
        square->setY(10);
        stage->addChild(square);
        square->addEventListener(Event::ENTER_FRAME, [this](Event&) { ++enterFrames; });
    }
    void TearDown() override { Scheduler::instance().reset(); }

    std::shared_ptr<Stage> stage = Stage::create(64, 48);
    std::shared_ptr<Shape> square = std::make_shared<Shape>();
    int enterFrames = 0;
};

TEST_F(HeadlessHostTest, EachVirtualFrameAdvancesTheSchedulerByOnePeriod) {
    HeadlessHost host(stage);
    ASSERT_TRUE(host.run(5));
    EXPECT_EQ(host.frameCount(), 5u);
    EXPECT_EQ(enterFrames, 5);
    EXPECT_NEAR(Scheduler::instance().now(), 5 * 1000.0 / 30, 1e-6);

    stage->setFrameRate(50);  // the period follows the frame rate
    const double before = Scheduler::instance().now();
    ASSERT_TRUE(host.run(4));
    EXPECT_EQ(host.frameCount(), 9u);
    EXPECT_NEAR(Scheduler::instance().now() - before, 4 * 20.0, 1e-6);
}

TEST_F(HeadlessHostTest, DrawsWhatTheStageShowsAfterTheFramesRan) {
    Scheduler::instance().setTimeout(100, [this] { paint(*square, 0xC04020, 20, 20); });
    HeadlessHost host(stage);
    host.renderer().setBackgroundColor(0xFF102030);
    host.run(1);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_TRUE(test::pixelNear(test::probe(host.frame(), 20, 20), 0xFF2060C0));
    host.run(3);  // 133 ms: the timer ran
    EXPECT_TRUE(test::pixelNear(test::probe(host.frame(), 20, 20), 0xFFC04020));

    test::TempFolder folder;
    const std::string path = (folder.path() / "shots" / "frame.png").string();
    ASSERT_TRUE(host.writePng(path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 64);
    EXPECT_EQ(cairo_image_surface_get_height(png), 48);
    EXPECT_TRUE(test::pixelNear(test::probe(png, 20, 20), 0xFFC04020));
    EXPECT_TRUE(test::pixelNear(test::probe(png, 50, 40), 0xFF102030));
    cairo_surface_destroy(png);
}

TEST_F(HeadlessHostTest, TheFrameFollowsTheStageSize) {
    HeadlessHost host(stage);
    host.run(1);
    stage->setSize(30, 90);
    host.run(1);
    EXPECT_EQ(cairo_image_surface_get_width(host.frame()), 30);
    EXPECT_EQ(cairo_image_surface_get_height(host.frame()), 90);
    EXPECT_TRUE(test::pixelNear(test::probe(host.frame(), 15, 15), 0xFF2060C0));
    EXPECT_TRUE(test::pixelNear(test::probe(host.frame(), 15, 80), 0xFFFFFFFF));
}

TEST_F(HeadlessHostTest, QuitEndsTheLoopAtTheEndOfTheTurn) {
    HeadlessHost host(stage);
    Scheduler::instance().setTimeout(50, [&] { host.quit(); });
    ASSERT_TRUE(host.run(100));
    EXPECT_TRUE(host.quitRequested());
    EXPECT_EQ(host.frameCount(), 2u);  // the timer falls between frames 1 and 2
}

TEST_F(HeadlessHostTest, TheRealClockMovesTheSchedulerByTheTimeThatPassed) {
    HeadlessHost host(stage, Host::Clock::Real);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.run(3));
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(host.frameCount(), 3u);
    EXPECT_GE(Scheduler::instance().now(), 3 * 1000.0 / 30 - Scheduler::kSameInstant);
    EXPECT_LE(Scheduler::instance().now(), wallMs);
}

// A host whose loop sleeps a fixed time between turns and notes the Scheduler's time as it takes input.
class SleepingHost : public Host {
public:
    static constexpr double kSleepMs = 40;
    explicit SleepingHost(std::shared_ptr<Stage> stage) : Host(std::move(stage), Clock::Real) {}
    std::vector<double> inputTimes;
    int sleeps = 0;

protected:
    void pollEvents() override { inputTimes.push_back(Scheduler::instance().now()); }
    void waitForEvents(double) override {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kSleepMs));
        ++sleeps;
    }
};

TEST_F(HeadlessHostTest, InputIsTakenAtTheTimeItArrivedNotAtTheLastTurn) {
    // A swipe measures its speed on the Scheduler's clock: a press taken before the clock caught up
    // with an idle sleep would look a whole sleep older than it is.
    SleepingHost host(stage);
    ASSERT_TRUE(host.run(3));
    ASSERT_GE(host.inputTimes.size(), 3u);
    for (size_t turn = 1; turn < host.inputTimes.size(); ++turn)
        EXPECT_GE(host.inputTimes[turn], double(turn) * SleepingHost::kSleepMs - Scheduler::kSameInstant)
            << "turn " << turn;
}

TEST_F(HeadlessHostTest, TheRealClockLosesNoSleepBetweenRuns) {
    // The reader runs a frame at a time until its first page shows; a splash of one second must not
    // last two.
    SleepingHost host(stage);
    for (int run = 0; run < 4; ++run) ASSERT_TRUE(host.run(1));
    ASSERT_GE(host.sleeps, 4);
    EXPECT_GE(Scheduler::instance().now(), (host.sleeps - 1) * SleepingHost::kSleepMs - Scheduler::kSameInstant);
}

}  // namespace
}  // namespace rt
