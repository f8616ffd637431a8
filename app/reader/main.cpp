// The reader's executable: opens one book through the engine, in a window when there is a display
// and otherwise headless, writing a PNG once the first page shows. The arrow keys and clicks on
// either half of the window turn pages; Escape quits.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/reader/BookSession.h"
#include "app/reader/ReaderOptions.h"
#include "engine/registerEngineClasses.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/device/DesktopDevice.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/ScreenSize.h"
#include "runtime/sdl/SdlHost.h"
#include "runtime/modules/ModuleLoader.h"

namespace {

using reader::BookSession;
using reader::ReaderOptions;

constexpr uint32_t kDeskColour = 0xFF2B2F36;
// Frames after the first page's picture arrived: its fade-in has ended.
constexpr uint64_t kSettleFrames = 30;

// Runs the host until the book's first page shows (true), the engine fails or 15 s pass.
bool runUntilShown(rt::Host& host, const BookSession& session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!session.pageShown()) {
        if (session.failed() || host.quitRequested() || std::chrono::steady_clock::now() > deadline) return false;
        host.run(1);
        // The loads finish on workers: on the virtual clock the loop would otherwise outrun them.
        if (host.clock() == rt::Host::Clock::Virtual) rt::Scheduler::instance().waitForWork(5);
    }
    return true;
}

bool report(bool written, const std::string& path) {
    if (written)
        std::printf("reader: wrote %s\n", path.c_str());
    else
        std::fprintf(stderr, "reader: could not write %s\n", path.c_str());
    return written;
}

// The window, while it can be had; false when there was no display to open it on.
bool runWindow(const std::shared_ptr<rt::Stage>& stage, const ReaderOptions& o, int& status) {
    rt::SdlHost host(stage);
    if (!host.open()) {
        std::fprintf(stderr, "reader: no window (%s); drawing headless\n", host.error().c_str());
        return false;
    }
    BookSession session(stage, o.bookFolder(), ReaderOptions::engineFolder(), [&host] { host.quit(); });
    host.renderer().setBackgroundColor(kDeskColour);
    rt::Device::setInstance(std::make_shared<rt::DesktopDevice>(&host));
    session.open();
    status = 0;
    if (o.screenshot.empty()) {
        host.run(o.frames);
    } else if (runUntilShown(host, session)) {
        host.run(o.frames ? o.frames : kSettleFrames);
        status = report(host.writeScreenshot(o.screenshot), o.screenshot) ? 0 : 1;
    } else {
        std::fputs("reader: the book did not show\n", stderr);
        status = 1;
    }
    rt::Device::setInstance(nullptr);
    return true;
}

int runHeadless(const std::shared_ptr<rt::Stage>& stage, const ReaderOptions& o) {
    rt::HeadlessHost host(stage);
    BookSession session(stage, o.bookFolder(), ReaderOptions::engineFolder(), [&host] { host.quit(); });
    host.renderer().setBackgroundColor(kDeskColour);
    rt::Device::setInstance(std::make_shared<rt::DesktopDevice>(&host));
    session.open();
    const bool shown = runUntilShown(host, session);
    if (shown) host.run(o.frames ? o.frames : kSettleFrames);
    int status = shown ? 0 : 1;
    if (!shown) std::fputs("reader: the book did not show\n", stderr);
    for (const std::string& path : {o.out, o.screenshot})
        if (!path.empty() && !report(host.writePng(path), path)) status = 1;
    rt::Device::setInstance(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ReaderOptions::parse(argc, argv);
    const auto size = options ? rt::ScreenSize::parse(options->size, options->landscape) : std::nullopt;
    if (!size) {
        std::fputs(ReaderOptions::kUsage, stderr);
        return 2;
    }
    const std::string book = options->bookFolder();
    if (!std::filesystem::is_directory(book)) {
        std::fprintf(stderr, "reader: no book folder %s\n", book.c_str());
        return 2;
    }
    engine::registerEngineClasses();
    rt::installModuleFactory();

    auto stage = rt::Stage::create(size->width, size->height);
    int status = 0;
    if (!options->headless && rt::SdlHost::displayAvailable() && runWindow(stage, *options, status)) return status;
    return runHeadless(stage, *options);
}
