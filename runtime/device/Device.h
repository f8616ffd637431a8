#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rt {

// What a share sheet offers: any of a text, a link and a file.
struct ShareRequest {
    std::string text{};
    std::string url{};
    std::string filePath{};
};

// What the application may ask about the device it runs on.
struct DeviceFacts {
    std::string manufacturer{};
    std::string architecture{};
    bool touchScreen = false;
};

// The device's services other than input (the Back key arrives as a key event). Main thread only.
class Device {
public:
    virtual ~Device() = default;

    // The process's device: the one set last, else a desktop device made on first use.
    static Device& instance();
    // nullptr goes back to the default desktop device.
    static void setInstance(std::shared_ptr<Device> device);

    virtual void toast(const std::string& text, bool longDuration = false) = 0;
    virtual void share(const ShareRequest& request) = 0;
    virtual void vibrate(int ms) = 0;
    virtual void setKeepAwake(bool on) = 0;
    // Leaves the application: the host's loop ends.
    virtual void exit() = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual DeviceFacts facts() const = 0;

    // Opens an http or https URL in the browser; anything else is refused and reported.
    // True when the browser was started.
    bool openUrl(const std::string& url);
    // Why `url` may not be opened; empty when it may.
    static std::string urlRefusal(std::string_view url);

protected:
    virtual bool launchUrl(const std::string& url) = 0;
    virtual void refuseUrl(const std::string& url, const std::string& reason) = 0;
};

}  // namespace rt
