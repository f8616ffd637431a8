/*
 * Drives an SdlHost from both ends: events go in through SDL's queue, and the tests check what the
 * stage's listeners saw and which pixels the window presents. The fixture starts an Xvfb server
 * for the whole suite, points the environment at it, and skips its tests when that server is
 * absent or did not start. A typical test opens a host on the fixture's stage, pushes events or
 * changes sprites, runs a few turns, then reads the presented picture back. The Scheduler is a
 * shared singleton, so the fixture resets it before and after a test.
 */
#include "runtime/sdl/SdlHost.h"

#include <SDL.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/events/Event.h"
#include "runtime/display/Graphics.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "tests/runtime/PixelProbe.h"
#include "tests/runtime/storage/StorageTestFolder.h"

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the server our
// environment.
extern char** environ;

namespace rt {
namespace {

std::optional<std::string> findInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the first pass takes positions 0 to 8, the second 9 to 13, and start
    // becomes 14, past the size of 13. The <= lets an empty last entry have its turn; an empty
    // entry yields the bare program name, looked up in the current directory.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// An Xvfb server of our own; it picks a free display number and tells it through a pipe. It keeps its
// state when the last client leaves (-noreset): a test that closes its window and opens the next one
// would otherwise meet the server in the middle of its reset and fail to connect.
class Xvfb {
public:
    // Blocks until the server reports its display or the wait in readDisplay gives up. A failed
    // pipe or spawn does not throw; it leaves display() empty, which callers must check.
    explicit Xvfb(const std::string& binary) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        // The spawned process inherits the pipe's write end under the same descriptor number, so
        // the number as text is valid there too.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {binary, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                         "-noreset"};
        // These pointers lead into the strings of args, which must stay unchanged until
        // posix_spawn returns. The list must end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns an error number and leaves the pid unspecified on failure, so it is
        // put back to 0, the value the destructor takes as "no child".
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Our copy of the write end has to be closed by now: while it is open, a server that dies
        // early gives no end of file, and the read would sit out its whole timeout.
        display_ = readDisplay(fds[0]);
        ::close(fds[0]);
    }
    // Without the guard, kill with pid 0 would signal our own process group. The waitpid collects
    // the ended server so that no zombie stays behind.
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would stop and wait for the same process a second time.
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& display() const { return display_; }

private:
    // Reads byte by byte up to the newline, so "7\n" becomes ":7". The 10 second limit applies to
    // each byte; a timeout, a read error and end of file all just end the loop.
    static std::string readDisplay(int fd) {
        std::string number;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') number += c;
        return number.empty() ? "" : ":" + number;
    }

    pid_t pid_ = 0;
    std::string display_;
};

// Clearing first makes a second call replace the old rectangle, which the click test uses to
// change the colour.
void paint(Sprite& s, uint32_t rgb, double w, double h) {
    s.graphics().clear();
    s.graphics().beginFill(rgb);
    s.graphics().drawRect(0, 0, w, h);
    s.graphics().endFill();
}

// SDL copies the event, so a local one will do. It returns 1 when queued, 0 when a filter dropped
// it. A failed assertion leaves this helper but not the calling test.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// Coordinates are in window pixels, which equal stage units only when the view scale is 1. The
// events wait in the queue until the host runs.
void pushClick(int x, int y) {
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
}

void pushKey(SDL_Keycode sym) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        push(e);
    }
}

uint32_t pixelOf(const std::shared_ptr<cairo_surface_t>& image, int x, int y) { return test::probe(image.get(), x, y); }

TEST(SdlHost, DoesNotOpenWhenNoDisplayAnswers) {
    test::ScopedEnv display("DISPLAY", ":65000");  // no server there
    test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    test::ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);  // SDL then falls back to its offscreen driver
    // This is expected to be true even though no server answers; the failure shows in open(),
    // which leaves a reason and no window.
    EXPECT_TRUE(SdlHost::displayAvailable());
    SdlHost host(Stage::create(40, 30));
    EXPECT_FALSE(host.open());
    EXPECT_FALSE(host.error().empty());
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_FALSE(host.run(1));
}

// One Xvfb for the suite; each test opens a real window on it through SDL's X11 driver.
class SdlHostTest : public ::testing::Test {
protected:
    // Leaves server null when there is no binary, and set with an empty display when it did not
    // start; SetUp tells the two apart in its skip messages.
    static void SetUpTestSuite() {
        auto binary = findInPath("Xvfb");
        if (!binary) return;
        server = new Xvfb(*binary);
        if (server->display().empty()) return;
        display = new test::ScopedEnv("DISPLAY", server->display());
        driver = new test::ScopedEnv("SDL_VIDEODRIVER", "x11");
    }
    // The environment overrides go before the server they point to. Deleting null is harmless, so
    // the early returns of the set-up need no extra care.
    static void TearDownTestSuite() {
        delete driver;
        delete display;
        delete server;
        driver = display = nullptr;
        server = nullptr;
    }

    void SetUp() override {
        if (!server) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        if (server->display().empty()) GTEST_SKIP() << "Xvfb did not start";
        Scheduler::instance().reset();
        // The square covers 100 to 160 across and 80 to 140 down; the probes at 130, 110 hit its
        // middle.
        paint(*square, 0xC03010, 60, 60);
        square->setX(100);
        square->setY(80);
        stage->addChild(square);
    }
    void TearDown() override { Scheduler::instance().reset(); }

    // Opens `host`, failing the test with SDL's reason when it cannot.
    static void open(SdlHost& host) { ASSERT_TRUE(host.open()) << host.error(); }

    static inline Xvfb* server = nullptr;
    static inline test::ScopedEnv* display = nullptr;
    static inline test::ScopedEnv* driver = nullptr;

    std::shared_ptr<Stage> stage = Stage::create(320, 240);
    std::shared_ptr<Sprite> square = std::make_shared<Sprite>();  // shapes take no clicks
};

TEST_F(SdlHostTest, AClickInTheWindowReachesTheStageAndTheNextFrameShowsIt) {
    std::vector<Point> clicks;
    square->on<MouseEvent>(MouseEvent::CLICK, [&](MouseEvent& e) {
        clicks.push_back(e.localPosition());
        paint(*square, 0x30A050, 60, 60);
    });
    SdlHost host(stage);
    host.renderer().setBackgroundColor(0xFF204080);
    open(host);
    EXPECT_DOUBLE_EQ(host.viewScale(), 1.0);
    ASSERT_TRUE(host.run(2));

    auto before = host.readPresented();
    ASSERT_TRUE(before);
    ASSERT_EQ(cairo_image_surface_get_width(before.get()), 320);
    ASSERT_EQ(cairo_image_surface_get_height(before.get()), 240);
    EXPECT_TRUE(test::pixelNear(pixelOf(before, 130, 110), 0xFFC03010));
    EXPECT_TRUE(test::pixelNear(pixelOf(before, 10, 10), 0xFF204080));

    pushClick(130, 110);
    ASSERT_TRUE(host.run(2));
    ASSERT_EQ(clicks.size(), 1u);
    // The click at 130, 110 less the square's position of 100, 80 gives 30, 30.
    EXPECT_DOUBLE_EQ(clicks[0].x, 30);
    EXPECT_DOUBLE_EQ(clicks[0].y, 30);
    auto after = host.readPresented();
    EXPECT_TRUE(test::pixelNear(pixelOf(after, 130, 110), 0xFF30A050));
    EXPECT_TRUE(test::pixelNear(pixelOf(after, 300, 230), 0xFF204080));

    test::TempFolder folder;
    const std::string path = (folder.path() / "window.png").string();
    ASSERT_TRUE(host.writeScreenshot(path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_TRUE(test::pixelNear(test::probe(png, 130, 110), 0xFF30A050));
    cairo_surface_destroy(png);
}

// The window gets only the parts drawn since it last showed the frame, also those drawn in between
// without being shown (a PNG written between frames).
TEST_F(SdlHostTest, TheWindowShowsEveryPartDrawnSinceItLastShowedTheFrame) {
    auto other = std::make_shared<Sprite>();
    paint(*other, 0x2060C0, 40, 40);
    other->setX(240);
    other->setY(20);
    stage->addChild(other);
    SdlHost host(stage);
    open(host);
    ASSERT_TRUE(host.run(2));
    test::TempFolder folder;
    square->setX(20);
    // Draws the square's move into the frame without presenting it, so the next present has to
    // include that part as well.
    ASSERT_TRUE(host.writePng((folder.path() / "between.png").string()));
    other->setY(150);
    ASSERT_TRUE(host.run(2));
    // If everything were redrawn, the comparison below would pass trivially. The small sprite's
    // old and new places come to 2 x 40 x 40 = 3200 pixels, well below the limit of 38400.
    double drawnArea = 0;
    for (const Rectangle& r : host.renderer().lastDrawn()) drawnArea += r.width * r.height;
    ASSERT_LT(drawnArea, 320 * 240 / 2) << "the last frame drew the whole stage, so this shows nothing";
    auto shown = host.readPresented();
    ASSERT_TRUE(shown);
    for (int y = 0; y < 240; y += 5)
        for (int x = 0; x < 320; x += 5)
            ASSERT_EQ(pixelOf(shown, x, y) & 0xFFFFFF, test::probe(host.frame(), x, y) & 0xFFFFFF) << x << "," << y;
    // The grid shows that window and frame agree; these fixed points show that both hold the right
    // picture.
    EXPECT_TRUE(test::pixelNear(pixelOf(shown, 50, 110), 0xFFC03010));   // moved in the PNG's drawing
    EXPECT_TRUE(test::pixelNear(pixelOf(shown, 130, 110), 0xFFFFFFFF));  // where it was
    EXPECT_TRUE(test::pixelNear(pixelOf(shown, 260, 170), 0xFF2060C0));  // moved in the last frame
}

TEST_F(SdlHostTest, TheBackKeyEndsTheLoopUnlessItsDefaultIsPrevented) {
    for (bool prevent : {false, true}) {
        SCOPED_TRACE(prevent ? "prevented" : "not prevented");
        auto listener = stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
            if (prevent && e.keyCode() == Keyboard::BACK) e.preventDefault();
        });
        int backs = 0;
        auto counter = stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [&](KeyboardEvent& e) {
            backs += e.keyCode() == Keyboard::BACK;
        });
        // On the wall clock a turn slowed by the machine's load runs several frames, and ten turns
        // run more than ten frames.
        SdlHost host(stage, {.clock = Host::Clock::Virtual});
        open(host);
        pushKey(SDLK_ESCAPE);
        ASSERT_TRUE(host.run(10));
        EXPECT_EQ(backs, 1);
        EXPECT_EQ(host.quitRequested(), !prevent);
        // A prevented key lets all ten turns run, one frame each; otherwise the loop must stop
        // short of ten frames.
        EXPECT_EQ(host.frameCount() == 10, prevent);
        // Both lambdas hold references to locals of this pass, while the stage lives on into the
        // next one.
        stage->removeEventListener(listener);
        stage->removeEventListener(counter);
    }
}

TEST_F(SdlHostTest, AQuitEventEndsTheLoop) {
    SdlHost host(stage);
    open(host);
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    // run() returns true here although the quit cuts it short of ten turns.
    ASSERT_TRUE(host.run(10));
    EXPECT_TRUE(host.quitRequested());
    // The turn that takes the quit is the last; a frame already due may run in it first.
    EXPECT_EQ(host.turnCount(), 1u);
    EXPECT_LE(host.frameCount(), 1u);
}

TEST_F(SdlHostTest, ResizingTheWindowResizesTheStage) {
    int resizes = 0, turns = 0;
    stage->addEventListener(Event::RESIZE, [&](Event&) { ++resizes; });
    stage->addEventListener(Stage::ORIENTATION_CHANGE, [&](Event&) { ++turns; });
    SdlHost host(stage);
    open(host);
    host.run(1);
    SDL_SetWindowSize(host.window(), 200, 300);
    // The new size comes back from the X server as an event at a time of its own, so this waits up
    // to 60 turns for it.
    for (int i = 0; i < 60 && stage->stageWidth() != 200; ++i) host.run(1);
    host.run(1);  // the frame after the resize draws at the new size
    EXPECT_EQ(stage->stageWidth(), 200);
    EXPECT_EQ(stage->stageHeight(), 300);
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(turns, 1);  // landscape to portrait
    auto shot = host.readPresented();
    ASSERT_TRUE(shot);
    EXPECT_EQ(cairo_image_surface_get_width(shot.get()), 200);
    EXPECT_EQ(cairo_image_surface_get_height(shot.get()), 300);
    EXPECT_TRUE(test::pixelNear(pixelOf(shot, 130, 110), 0xFFC03010));
    // This point lies below the old height of 240, in the area the resize added.
    EXPECT_TRUE(test::pixelNear(pixelOf(shot, 100, 250), 0xFFFFFFFF));
}

TEST_F(SdlHostTest, AStageTooTallForTheScreenShowsScaledAndKeepsItsSize) {
    stage->setSize(1536, 2048);
    // The square fills the lower right quarter of the stage, so the quarter points probed below
    // fall clearly inside or outside it.
    paint(*square, 0xC03010, 768, 1024);
    square->setX(768);
    square->setY(1024);
    std::vector<Point> presses;
    stage->on<MouseEvent>(MouseEvent::MOUSE_DOWN, [&](MouseEvent& e) { presses.push_back(e.stagePosition()); });
    SdlHost host(stage);
    open(host);
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window(), &w, &h);
    EXPECT_LE(h, 1024);  // the Xvfb screen is 1280x1024
    EXPECT_LT(host.viewScale(), 1.0);
    EXPECT_NEAR(w, 1536 * host.viewScale(), 1);
    EXPECT_NEAR(h, 2048 * host.viewScale(), 1);

    pushClick(w / 4, h / 4);
    ASSERT_TRUE(host.run(2));
    EXPECT_EQ(stage->stageWidth(), 1536);
    EXPECT_EQ(stage->stageHeight(), 2048);
    ASSERT_EQ(presses.size(), 1u);
    // A quarter of 1536 x 2048 is 384, 512. At a scale of 0.5 or less a window pixel spans at
    // least two stage units, hence the tolerance.
    EXPECT_NEAR(presses[0].x, 384, 2);
    EXPECT_NEAR(presses[0].y, 512, 2);
    auto shot = host.readPresented();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(test::pixelNear(pixelOf(shot, w * 3 / 4, h * 3 / 4), 0xFFC03010));
    EXPECT_TRUE(test::pixelNear(pixelOf(shot, w / 4, h * 3 / 4), 0xFFFFFFFF));
}

}  // namespace
}  // namespace rt
