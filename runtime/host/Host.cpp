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
    frameHook_ = Scheduler::instance().addFrameHook(
        FramePhase::Render,
        [this] {
            ++frames_;
            frameRan_ = true;
        },
        [this] { return renderer_.needsRender(*stage_); });
}

Host::~Host() {
    Scheduler::instance().removeFrameHook(frameHook_);
    if (surface_) cairo_surface_destroy(surface_);
}

bool Host::run(uint64_t maxFrames) {
    if (!open()) return false;
    Scheduler& scheduler = Scheduler::instance();
    const bool skipped = scheduler.skipsIdleFrames();
    // A run for a number of frames runs every one of them; an open-ended one sleeps through idle ones.
    scheduler.setSkipIdleFrames(clock_ == Clock::Real && maxFrames == 0);
    const uint64_t end = frames_ + maxFrames;
    // The clock runs on across runs: a caller that runs a frame at a time loses none of the sleeps.
    if (lastTurnMs_ < 0) lastTurnMs_ = wallClockMs();
    present(draw());
    while (!quitRequested_ && (maxFrames == 0 || frames_ < end)) {
        ++turns_;
        // Input is taken at the time it arrived: what fell due while the loop slept runs first.
        advanceClock();
        pollEvents();
        if (quitRequested_) break;
        const bool fresh = frameRan_ && draw();
        frameRan_ = false;
        present(fresh);
        if (clock_ == Clock::Real) waitForEvents(std::min(scheduler.nextDueIn(), kMaxSleepMs));
    }
    scheduler.setSkipIdleFrames(skipped);
    return true;
}

void Host::waitForEvents(double ms) { Scheduler::instance().waitForWork(ms); }

void Host::advanceClock() {
    Scheduler& scheduler = Scheduler::instance();
    if (clock_ == Clock::Virtual) {
        scheduler.advance(1000 / scheduler.frameRate());
        return;
    }
    const double now = wallClockMs();
    // After an idle sleep the clock catches up at once: no frame is due in between to replay.
    const double step = now - lastTurnMs_;
    scheduler.advance(scheduler.frameHasWork() ? std::min(step, kMaxStepMs) : step);
    lastTurnMs_ = now;
}

bool Host::draw() {
    const int w = std::max(stage_->stageWidth(), 1), h = std::max(stage_->stageHeight(), 1);
    if (!surface_ || cairo_image_surface_get_width(surface_) != w || cairo_image_surface_get_height(surface_) != h) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        // A new surface may sit at the old one's address; the renderer must not take it for the old one.
        renderer_.invalidate();
        unshownWhole_ = true;
    }
    const bool drew = renderer_.render(*stage_, surface_);
    if (drew) {
        ++draws_;
        noteDrawn(renderer_.lastDrawn());
    }
    return drew;
}

void Host::noteDrawn(const std::vector<Rectangle>& drawn) {
    // Past this many pieces one copy of the whole frame costs about as much.
    constexpr size_t kMostPieces = 256;
    if (unshownWhole_) return;
    unshown_.insert(unshown_.end(), drawn.begin(), drawn.end());
    if (unshown_.size() <= kMostPieces) return;
    unshown_.clear();
    unshownWhole_ = true;
}

std::vector<Rectangle> Host::takeDrawnSinceShown() {
    std::vector<Rectangle> drawn;
    drawn.swap(unshown_);
    if (unshownWhole_ && surface_)
        drawn.assign(1, Rectangle(0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)));
    unshownWhole_ = false;
    return drawn;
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
