#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/render/Renderer.h"
#include "runtime/time/Scheduler.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class Stage;

// The main loop around one stage. Each turn moves the Scheduler on to the present, then takes the
// host's input (so input sees the time it arrived at, after what fell due before it) and, after a
// turn in which a frame ran, draws the stage (only when it changed) and shows it.
//
// With the real clock an open-ended run (no frame limit) skips idle frames. The Scheduler advances by
// the wall-clock time since the last turn (at most kMaxStepMs while frames have work, so that a
// stalled process does not replay every missed frame); between turns the loop sleeps until input
// arrives, a task is posted, or the next timer or frame with work falls due, and at most kMaxSleepMs.
// A frame has work while the stage needs drawing, so a change made by input or a timer is drawn at
// the next frame. With the virtual clock each turn advances by one frame period and nothing sleeps:
// for tests and offline drawing.
class Host {
public:
    enum class Clock { Real, Virtual };

    static constexpr double kMaxStepMs = 250;
    static constexpr double kMaxSleepMs = 1000;

    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const std::shared_ptr<Stage>& stage() const { return stage_; }
    Renderer& renderer() { return renderer_; }
    Clock clock() const { return clock_; }

    // Gets the output ready (a window, say); false when it cannot. run() opens when needed.
    virtual bool open() { return true; }
    // Runs the loop until quit(), or until `maxFrames` frames ran in this call (0: no limit, and on
    // the real clock idle frames are skipped).
    // False when the host could not open.
    bool run(uint64_t maxFrames = 0);
    // Ends the loop at the end of the current turn; the host stays quit.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Frames the Scheduler ran while this host lived.
    uint64_t frameCount() const { return frames_; }
    // Turns of the loop while this host lived: on the real clock, each follows a wake-up.
    uint64_t turnCount() const { return turns_; }
    // Times the stage was drawn while this host lived.
    uint64_t drawCount() const { return draws_; }
    // The stage as drawn last (ARGB32 at stage size); nullptr before the first drawing.
    cairo_surface_t* frame() const { return surface_; }
    // Draws the stage if it changed and writes it as a PNG, making the folders on the way.
    bool writePng(const std::string& path);

    // True when the host can show the stage on the whole screen (or leave that).
    virtual bool setFullScreen(bool on);

protected:
    Host(std::shared_ptr<Stage> stage, Clock clock);
    // Writes `image` as a PNG, making the folders on the way.
    static bool writeImage(cairo_surface_t* image, const std::string& path);

    // Takes the input that arrived since the last turn.
    virtual void pollEvents() {}
    // Sleeps until input arrives, a task is posted or `ms` pass (real clock only).
    virtual void waitForEvents(double ms);
    // Shows the frame; `fresh` when it was drawn again since the last call.
    virtual void present(bool fresh);
    // The device rectangles of the frame drawn since the last call, the whole frame after a new
    // surface or when the pieces are many: what a host that keeps a copy of the frame must update.
    std::vector<Rectangle> takeDrawnSinceShown();

private:
    // Draws into the frame surface when the stage changed; true when it drew.
    bool draw();
    // Keeps what a draw covered until the host shows the frame.
    void noteDrawn(const std::vector<Rectangle>& drawn);
    void advanceClock();

    std::shared_ptr<Stage> stage_;
    Clock clock_;
    Renderer renderer_;
    cairo_surface_t* surface_ = nullptr;
    std::vector<Rectangle> unshown_;
    bool unshownWhole_ = true;
    HookId frameHook_ = 0;
    uint64_t frames_ = 0;
    uint64_t turns_ = 0;
    uint64_t draws_ = 0;
    bool frameRan_ = false;
    bool quitRequested_ = false;
    double lastTurnMs_ = -1;
};

}  // namespace rt
