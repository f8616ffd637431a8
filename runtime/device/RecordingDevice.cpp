/*
 * Calls made through the Device interface become entries of a name and text arguments, appended to
 * one shared list in call order, which callsOf filters by name. No real device is touched, so a
 * test can compare the entries with what it expects.
 */
#include "runtime/device/RecordingDevice.h"

#include <algorithm>
#include <iterator>

namespace rt {

namespace {

std::string onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

std::vector<RecordingDevice::Call> RecordingDevice::callsOf(std::string_view name) const {
    std::vector<Call> out;
    std::ranges::copy_if(calls_, std::back_inserter(out), [&](const Call& c) { return c.name == name; });
    return out;
}

void RecordingDevice::toast(const std::string& text, bool longDuration) {
    calls_.push_back({"toast", {text, longDuration ? "long" : "short"}});
}

// Fields left empty are noted too, so args has three entries whatever was shared.
void RecordingDevice::share(const ShareRequest& r) { calls_.push_back({"share", {r.text, r.url, r.filePath}}); }
void RecordingDevice::vibrate(int ms) { calls_.push_back({"vibrate", {std::to_string(ms)}}); }
void RecordingDevice::setKeepAwake(bool on) { calls_.push_back({"keepAwake", {onOff(on)}}); }
void RecordingDevice::exit() { calls_.push_back({"exit"}); }
void RecordingDevice::setFullScreen(bool on) { calls_.push_back({"fullScreen", {onOff(on)}}); }

bool RecordingDevice::launchUrl(const std::string& url) {
    calls_.push_back({"openUrl", {url}});
    // Reporting success lets the caller carry on as if a browser had started.
    return true;
}

void RecordingDevice::refuseUrl(const std::string& url, const std::string& reason) {
    calls_.push_back({"refuseUrl", {url, reason}});
}

}  // namespace rt
