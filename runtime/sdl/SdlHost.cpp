#include "runtime/sdl/SdlHost.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "runtime/input/InputRouter.h"
#include "runtime/display/Stage.h"
#include "runtime/host/ScreenSize.h"
#include "runtime/time/Scheduler.h"

namespace rt {

namespace {

// Room for the title bar and the frame that the usable bounds leave out.
constexpr int kWindowFrameAllowance = 48;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL falls back to drivers that show nothing when no display answers; those count only when asked for.
bool showsNothing(std::string_view driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked);
}

}  // namespace

SdlHost::SdlHost(std::shared_ptr<Stage> stage) : SdlHost(std::move(stage), Options{}) {}

SdlHost::SdlHost(std::shared_ptr<Stage> stage, Options options)
    : Host(stage, options.clock),
      options_(std::move(options)),
      input_(InputRouter::of(stage)),
      textInput_(std::make_shared<SdlTextInput>(InputRouter::of(stage))) {}

SdlHost::~SdlHost() { close(); }

bool SdlHost::displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY"); }

bool SdlHost::open() {
    if (window_) return true;
    // Each contact is routed once: from the mouse as mouse events, from a finger as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The first click into a window that lacks focus (always so under Xvfb) counts.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The screen saver stays the user's choice until the application asks to keep the screen on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    if (showsNothing(SDL_GetCurrentVideoDriver())) {
        error_ = std::string("no display answered (SDL chose ") + SDL_GetCurrentVideoDriver() + ")";
        close();
        return false;
    }
    if (!createWindow()) {
        close();
        return false;
    }
    updateGeometry();
    listenForPosts();
    TextInputBackend::install(textInput_);
    textInput_->windowOpened(viewScale_);
    return true;
}

bool SdlHost::createWindow() {
    const ScreenSize size{stage()->stageWidth(), stage()->stageHeight()};
    SDL_Rect usable{};
    if (options_.fitToScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        viewScale_ = size.fitScale({usable.w, usable.h - kWindowFrameAllowance});
    const int w = std::max(1, int(std::lround(size.width * viewScale_)));
    const int h = std::max(1, int(std::lround(size.height * viewScale_)));
    const uint32_t flags = SDL_WINDOW_SHOWN | (options_.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) error_ = std::string("SDL window: ") + SDL_GetError();
    return renderer_ != nullptr;
}

// A task posted from a worker wakes the event wait: it comes as an event of its own.
void SdlHost::listenForPosts() {
    if (wakeEvent_ == 0) wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeEvent_ == uint32_t(-1)) return;  // none left: the wait ends at the next timer or frame
    const uint32_t type = wakeEvent_;
    Scheduler::instance().setWakeHandler([type] {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    });
}

void SdlHost::close() {
    if (window_) Scheduler::instance().setWakeHandler(nullptr);
    if (window_) TextInputBackend::install(nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

void SdlHost::updateGeometry() {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    input_.setGeometry(w, h, stage()->stageWidth(), stage()->stageHeight());
}

void SdlHost::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == wakeEvent_) continue;
        if (e.type == SDL_QUIT) quit();
        if (e.type == SDL_WINDOWEVENT) handleWindowEvent(e);
        // Typed text, and the editing keys of a focused text field, never reach the Back mapping.
        if (textInput_->handle(e)) continue;
        if (input_.handle(e) == SdlInput::Result::Leave) quit();
    }
}

void SdlHost::waitForEvents(double ms) {
    // Whole milliseconds, rounded up: a wait that ends just before a frame falls due wakes twice.
    SDL_WaitEventTimeout(nullptr, int(std::ceil(std::clamp(ms, 0.0, kMaxSleepMs))));
}

void SdlHost::handleWindowEvent(const SDL_Event& e) {
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        stage()->setSize(std::max(1, int(std::lround(e.window.data1 / viewScale_))),
                         std::max(1, int(std::lround(e.window.data2 / viewScale_))));
        updateGeometry();
        needsPresent_ = true;
    } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        needsPresent_ = true;
    }
}

void SdlHost::present(bool fresh) {
    if (!renderer_ || !frame()) return;
    if (fresh) upload();
    if (!fresh && !needsPresent_) return;
    copyToBackBuffer();
    SDL_RenderPresent(renderer_);
    needsPresent_ = false;
}

// ARGB8888 is Cairo's ARGB32 on a little-endian machine, so the frame goes up unconverted; only the
// parts drawn since the last upload go up again.
void SdlHost::upload() {
    cairo_surface_t* s = frame();
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<Rectangle> drawn = takeDrawnSinceShown();
    if (!texture_ || w != textureWidth_ || h != textureHeight_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureWidth_ = w;
        textureHeight_ = h;
        drawn.assign(1, Rectangle(0, 0, w, h));
    }
    cairo_surface_flush(s);
    const unsigned char* pixels = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (const Rectangle& r : drawn) {
        const int l = std::max(0, int(std::floor(r.left()))), t = std::max(0, int(std::floor(r.top())));
        const int right = std::min(w, int(std::ceil(r.right()))), bottom = std::min(h, int(std::ceil(r.bottom())));
        if (right <= l || bottom <= t) continue;
        const SDL_Rect box{l, t, right - l, bottom - t};
        SDL_UpdateTexture(texture_, &box, pixels + std::ptrdiff_t(t) * stride + std::ptrdiff_t(l) * 4, stride);
    }
}

void SdlHost::copyToBackBuffer() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

// The back buffer holds nothing certain after a present, so the texture is copied there again first.
std::shared_ptr<cairo_surface_t> SdlHost::readPresented() {
    if (!renderer_ || !texture_) return nullptr;
    copyToBackBuffer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::shared_ptr<cairo_surface_t> image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h),
                                           cairo_surface_destroy);
    cairo_surface_flush(image.get());
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(image.get()),
                             cairo_image_surface_get_stride(image.get())) != 0)
        return nullptr;
    cairo_surface_mark_dirty(image.get());
    return image;
}

bool SdlHost::writeScreenshot(const std::string& path) {
    auto image = readPresented();
    return image && writeImage(image.get(), path);
}

bool SdlHost::setFullScreen(bool on) {
    return window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

}  // namespace rt
