/*
 * Provides device services on a desktop through SDL, POSIX calls and an optional host. Messages go
 * through log_, which is kept callable and so is used without a check, while host_ and toastHook_
 * may be empty and are tested first. Exit, full screen, sharing and opening a URL fall back to a
 * log message when they can't be done.
 */
#include "runtime/device/DesktopDevice.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "runtime/host/Host.h"

extern char** environ;

namespace rt {

namespace {

void logToStderr(const std::string& message) { std::cerr << "device: " << message << '\n'; }

// Gives an empty string when the file can't be opened, which facts() turns into "unknown".
std::string firstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

DesktopDevice::DesktopDevice(Host* host) : host_(host), log_(logToStderr) {}

// An empty function brings back stderr; stored as it is, it would make the next log_ call throw
// std::bad_function_call.
void DesktopDevice::setLog(Log log) { log_ = log ? std::move(log) : Log(logToStderr); }

void DesktopDevice::toast(const std::string& text, bool longDuration) {
    log_("toast: " + text);
    if (toastHook_) toastHook_(text, longDuration);
}

// A desktop has no share sheet; the clipboard is the nearest thing.
void DesktopDevice::share(const ShareRequest& request) {
    std::string payload = request.text;
    if (!request.url.empty()) payload += (payload.empty() ? "" : "\n") + request.url;
    if (!request.filePath.empty()) log_("share: file " + request.filePath);
    // A request with just a file is logged and leaves the clipboard as it was.
    if (payload.empty()) return;
    // SDL's clipboard belongs to its video subsystem; when that isn't running or the copy fails,
    // the text goes to the log.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(payload.c_str()) == 0) {
        toast("Copied to the clipboard");
    } else {
        log_("share: " + payload);
    }
}

void DesktopDevice::vibrate(int) {}  // no motor to run

void DesktopDevice::setKeepAwake(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void DesktopDevice::exit() {
    if (host_)
        host_->quit();
    else
        log_("exit: no host loop to end");
}

void DesktopDevice::setFullScreen(bool on) {
    // A missing host and a host that returns false end in the same message.
    if (!host_ || !host_->setFullScreen(on)) log_("full screen is not available");
}

DeviceFacts DesktopDevice::facts() const {
    DeviceFacts f;
    f.manufacturer = firstLineOf("/sys/class/dmi/id/sys_vendor");
    if (f.manufacturer.empty()) f.manufacturer = "unknown";
    utsname names{};
    f.architecture = uname(&names) == 0 ? names.machine : "unknown";
    f.touchScreen = SDL_GetNumTouchDevices() > 0;
    return f;
}

bool DesktopDevice::launchUrl(const std::string& url) {
    // argv takes pointers to non-const char, hence the local copies, which live until the spawn
    // call has returned.
    std::string program = urlOpener_, argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value here; errno isn't used.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        log_("openUrl: cannot start " + program + ": " + std::strerror(error));
        return false;
    }
    // The opener returns soon; reaping it off the main thread keeps it from lingering as a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    // True says only that the opener was started: its exit status is dropped.
    return true;
}

void DesktopDevice::refuseUrl(const std::string& url, const std::string& reason) {
    log_("openUrl refused (" + reason + "): " + url);
}

}  // namespace rt
