#include "runtime/host/Host.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "runtime/display/Stage.h"

namespace rt {

namespace {

double wallClockMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Host::Host(std::shared_ptr<Stage> stage, Clock clock) : stage_(std::move(stage)), clock_(clock) {
    frameHook_ = Scheduler::instance().addFrameHook(FramePhase::Render, [this] {
        ++frames_;
        frameRan_ = true;
    });
}

Host::~Host() {
    Scheduler::instance().removeFrameHook(frameHook_);
    if (surface_) cairo_surface_destroy(surface_);
}

bool Host::run(uint64_t maxFrames) {
    if (!open()) return false;
    Scheduler& scheduler = Scheduler::instance();
    const uint64_t end = frames_ + maxFrames;
    lastTurnMs_ = wallClockMs();
    present(draw());
    while (!quitRequested_ && (maxFrames == 0 || frames_ < end)) {
        pollEvents();
        if (quitRequested_) break;
        advanceClock();
        const bool fresh = frameRan_ && draw();
        frameRan_ = false;
        present(fresh);
        if (clock_ == Clock::Real) scheduler.waitForWork(kInputPollMs);
    }
    return true;
}

void Host::advanceClock() {
    Scheduler& scheduler = Scheduler::instance();
    if (clock_ == Clock::Virtual) {
        scheduler.advance(1000 / scheduler.frameRate());
        return;
    }
    const double now = wallClockMs();
    scheduler.advance(std::min(now - lastTurnMs_, kMaxStepMs));
    lastTurnMs_ = now;
}

bool Host::draw() {
    const int w = std::max(stage_->stageWidth(), 1), h = std::max(stage_->stageHeight(), 1);
    if (!surface_ || cairo_image_surface_get_width(surface_) != w || cairo_image_surface_get_height(surface_) != h) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        // A new surface may sit at the old one's address; the renderer must not take it for the old one.
        renderer_.invalidate();
    }
    return renderer_.render(*stage_, surface_);
}

bool Host::writePng(const std::string& path) {
    draw();
    return writeImage(surface_, path);
}

bool Host::writeImage(cairo_surface_t* image, const std::string& path) {
    const std::filesystem::path p(path);
    std::error_code ignored;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
    return Renderer::writePng(image, path);
}

bool Host::setFullScreen(bool) { return false; }

void Host::present(bool) {}

}  // namespace rt
