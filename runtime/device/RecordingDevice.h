#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/device/Device.h"

namespace rt {

// A device for tests: it does nothing but note each call, in order.
class RecordingDevice : public Device {
public:
    // name: the method ("toast", "share", "vibrate", "keepAwake", "exit", "fullScreen", "openUrl",
    // "refuseUrl"); args: its arguments as text.
    struct Call {
        std::string name;
        std::vector<std::string> args{};
        bool operator==(const Call&) const = default;
    };

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one method.
    std::vector<Call> callsOf(std::string_view name) const;
    void clear() { calls_.clear(); }
    void setFacts(DeviceFacts facts) { facts_ = std::move(facts); }

    void toast(const std::string& text, bool longDuration = false) override;
    void share(const ShareRequest& request) override;
    void vibrate(int ms) override;
    void setKeepAwake(bool on) override;
    void exit() override;
    void setFullScreen(bool on) override;
    DeviceFacts facts() const override { return facts_; }

protected:
    bool launchUrl(const std::string& url) override;
    void refuseUrl(const std::string& url, const std::string& reason) override;

private:
    std::vector<Call> calls_;
    DeviceFacts facts_{"Recording", "test", false};
};

}  // namespace rt
