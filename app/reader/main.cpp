// The reader's executable: starts the reader shell over one book, in a window when there is a
// display and otherwise headless, writing a PNG once the first page shows. The arrow keys turn
// pages; Escape quits. A book that cannot open shows why and, headless, ends the run at once.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/reader/ReaderHost.h"
#include "app/reader/ReaderOptions.h"
#include "renderer/BookRenderer.h"
#include "engine/control/CorvadexV2.h"
#include "engine/page/Page.h"
#include "runtime/events/Event.h"
#include "runtime/input/Keyboard.h"
#include "runtime/input/KeyboardEvent.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/device/DesktopDevice.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/ScreenSize.h"
#include "runtime/sdl/SdlHost.h"
#include "runtime/modules/ModuleLoader.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"

namespace {

using reader::ReaderHost;
using reader::ReaderOptions;
using Chain = shell::Manager::ChainState;

constexpr uint32_t kDeskColour = 0xFF2B2F36;
// Frames after the first page's picture arrived: its fade-in has ended.
constexpr uint64_t kSettleFrames = 30;
// Beyond the shell's own time-outs: the process never runs for ever.
constexpr auto kLastResort = std::chrono::seconds(60);

// The first page is on screen, or its picture could not be had (its place stays empty: the reader
// goes on, and the log has said why).
bool firstPageShown() {
    auto& mg = shell::Manager::getInstance();
    if (mg.chainState() != Chain::Ready || !mg.cx) return false;
    const int no = mg.cx->currentPage();
    if (mg.cx->getPageContent(no)) return true;
    auto page = engine::Page::madePage(no);
    return page && page->state == engine::PageCore::LoadState::Failed;
}

// Runs the host until the first page shows (true), the book cannot open or the host quits.
bool runUntilShown(rt::Host& host) {
    const auto deadline = std::chrono::steady_clock::now() + kLastResort;
    auto& mg = shell::Manager::getInstance();
    while (!firstPageShown()) {
        if (mg.chainState() == Chain::Failed || host.quitRequested()) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("reader: the book did not open within a minute\n", stderr);
            return false;
        }
        host.run(1);
        // The loads finish on workers: on the virtual clock the loop would otherwise outrun them
        // (and the engine's time-out with them). A wait on the chain's own timer needs no pause.
        if (host.clock() == rt::Host::Clock::Virtual && !mg.waitingOnTimer()) rt::Scheduler::instance().waitForWork(1);
    }
    return true;
}

void reportFailure() {
    const std::string& why = shell::Manager::getInstance().failure();
    if (!why.empty()) std::fprintf(stderr, "reader: the book cannot be opened: %s\n", why.c_str());
}

bool report(bool written, const std::string& path) {
    if (written)
        std::printf("reader: wrote %s\n", path.c_str());
    else
        std::fprintf(stderr, "reader: could not write %s\n", path.c_str());
    return written;
}

void quitOnEscape(const std::shared_ptr<rt::Stage>& stage, rt::Host& host) {
    stage->addEventListener(rt::KeyboardEvent::KEY_DOWN, [&host](rt::Event& e) {
        auto& key = static_cast<rt::KeyboardEvent&>(e);
        if (key.keyCode() != rt::Keyboard::ESCAPE && key.keyCode() != rt::Keyboard::BACK) return;
        key.preventDefault();
        host.quit();
    });
}

void startShell(const std::shared_ptr<rt::Stage>& stage, rt::Host& host, ReaderHost& readerHost) {
    host.renderer().setBackgroundColor(kDeskColour);
    rt::Device::setInstance(std::make_shared<rt::DesktopDevice>(&host));
    quitOnEscape(stage, host);
    shell::CalvenorMobileV2::create(stage, readerHost.startOptions());
}

// The window, while it can be had; false when there was no display to open it on.
bool runWindow(const std::shared_ptr<rt::Stage>& stage, const ReaderOptions& o, ReaderHost& readerHost, int& status) {
    rt::SdlHost host(stage);
    if (!host.open()) {
        std::fprintf(stderr, "reader: no window (%s); drawing headless\n", host.error().c_str());
        return false;
    }
    startShell(stage, host, readerHost);
    status = 0;
    if (o.screenshot.empty()) {
        host.run(o.frames);  // a book that cannot open shows why until the window closes
        reportFailure();
    } else if (runUntilShown(host)) {
        host.run(o.frames ? o.frames : kSettleFrames);
        status = report(host.writeScreenshot(o.screenshot), o.screenshot) ? 0 : 1;
    } else {
        reportFailure();
        status = 1;
    }
    shell::Manager::resetInstance();
    rt::Device::setInstance(nullptr);
    return true;
}

int runHeadless(const std::shared_ptr<rt::Stage>& stage, const ReaderOptions& o, ReaderHost& readerHost) {
    rt::HeadlessHost host(stage);
    startShell(stage, host, readerHost);
    const bool shown = runUntilShown(host);
    if (shown) host.run(o.frames ? o.frames : kSettleFrames);
    int status = shown ? 0 : 1;
    if (!shown) reportFailure();
    for (const std::string& path : {o.out, o.screenshot})
        if (!path.empty() && !report(host.writePng(path), path)) status = 1;
    shell::Manager::resetInstance();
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
    rt::installModuleFactory();
    // Before the shell's start-up loads ContentRenderer.dat, whose root is this code entry.
    renderer::registerRendererClasses();
    ReaderHost readerHost(book, ReaderOptions::engineFolder(), ReaderOptions::logPath(), options->verbose);

    auto stage = rt::Stage::create(size->width, size->height);
    int status = 0;
    if (!options->headless && rt::SdlHost::displayAvailable() && runWindow(stage, *options, readerHost, status))
        return status;
    return runHeadless(stage, *options, readerHost);
}
