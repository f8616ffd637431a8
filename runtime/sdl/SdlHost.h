#pragma once

#include <memory>
#include <string>

#include "runtime/host/Host.h"
#include "runtime/sdl/SdlInput.h"
#include "runtime/sdl/SdlTextInput.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace rt {

// The host with a real window (SDL2), on the wall clock unless told otherwise. The stage is drawn with Cairo at stage size,
// uploaded into one streaming texture and stretched over the window: a stage larger than the screen
// (a tablet on a laptop) shows scaled down and keeps its own size, the view scale. Resizing the window
// resizes the stage by the same scale. Closing the window, or the Back key when no listener prevents
// its default, ends the loop.
class SdlHost : public Host {
public:
    struct Options {
        std::string title = "Reader";
        bool resizable = true;
        // Scale the window down when the stage would not fit on the screen.
        bool fitToScreen = true;
        // The wall clock for a person at the window; the virtual one (a frame period a turn, no
        // sleeping) where frames must be counted whatever the machine's load.
        Clock clock = Clock::Real;
    };

    explicit SdlHost(std::shared_ptr<Stage> stage);
    SdlHost(std::shared_ptr<Stage> stage, Options options);
    ~SdlHost() override;

    // Whether a display is named in the environment (DISPLAY or WAYLAND_DISPLAY); open() may still fail.
    static bool displayAvailable();

    // Starts SDL video and opens the window; false, with error() telling why, when it cannot.
    bool open() override;
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }
    // Window pixels per stage pixel.
    double viewScale() const { return viewScale_; }

    // The window's picture as presented last, read back from the renderer (RGB24, window size);
    // nullptr when nothing was presented.
    std::shared_ptr<cairo_surface_t> readPresented();
    bool writeScreenshot(const std::string& path);

    bool setFullScreen(bool on) override;

protected:
    void pollEvents() override;
    void waitForEvents(double ms) override;
    void present(bool fresh) override;

private:
    bool createWindow();
    void listenForPosts();
    void handleWindowEvent(const SDL_Event& e);
    void updateGeometry();
    void upload();
    void copyToBackBuffer();
    void close();

    Options options_;
    std::string error_;
    SdlInput input_;
    std::shared_ptr<SdlTextInput> textInput_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    double viewScale_ = 1;
    bool needsPresent_ = false;
    uint32_t wakeEvent_ = 0;  // an SDL event type that only wakes the event wait
};

}  // namespace rt
