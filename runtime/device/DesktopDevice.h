#pragma once

#include <functional>
#include <string>

#include "runtime/device/Device.h"

namespace rt {

class Host;

// The device services of a desktop computer. Toasts go to the log and to an optional hook (an overlay,
// say); a share copies the text or link to the clipboard; URLs open with xdg-open, started with an
// argument vector and no shell; exit and full screen go to the attached host.
class DesktopDevice : public Device {
public:
    using Log = std::function<void(const std::string&)>;
    using ToastHook = std::function<void(const std::string& text, bool longDuration)>;

    explicit DesktopDevice(Host* host = nullptr);

    // The host whose loop exit() ends (nullptr: none).
    void attach(Host* host) { host_ = host; }
    // Where messages go; stderr unless set.
    void setLog(Log log);
    void setToastHook(ToastHook hook) { toastHook_ = std::move(hook); }
    // The program that opens a URL, looked up in PATH; it gets the URL as its only argument.
    void setUrlOpener(std::string program) { urlOpener_ = std::move(program); }

    void toast(const std::string& text, bool longDuration = false) override;
    void share(const ShareRequest& request) override;
    void vibrate(int ms) override;
    void setKeepAwake(bool on) override;
    void exit() override;
    void setFullScreen(bool on) override;
    DeviceFacts facts() const override;

protected:
    bool launchUrl(const std::string& url) override;
    void refuseUrl(const std::string& url, const std::string& reason) override;

private:
    Host* host_;
    Log log_;
    ToastHook toastHook_;
    std::string urlOpener_ = "xdg-open";
};

}  // namespace rt
