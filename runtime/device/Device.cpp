#include "runtime/device/Device.h"

#include <algorithm>
#include <cctype>

#include "runtime/device/DesktopDevice.h"
#include "runtime/process/ProcessState.h"

namespace rt {

namespace {

// The device in use, held by the process state.
struct CurrentDevice {
    std::shared_ptr<Device> device;
};

std::shared_ptr<Device>& current() { return ProcessState::instance().get<CurrentDevice>().device; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

}  // namespace

Device& Device::instance() {
    if (!current()) current() = std::make_shared<DesktopDevice>();
    return *current();
}

void Device::setInstance(std::shared_ptr<Device> device) { current() = std::move(device); }

bool Device::openUrl(const std::string& url) {
    const std::string reason = urlRefusal(url);
    if (!reason.empty()) {
        refuseUrl(url, reason);
        return false;
    }
    return launchUrl(url);
}

// Only absolute http(s) URLs with a host pass. Blanks and control characters are refused rather than
// escaped: a URL that holds them is malformed or crafted, and the browser gets exactly what was asked.
std::string Device::urlRefusal(std::string_view url) {
    if (url.empty()) return "empty URL";
    if (std::ranges::any_of(url, [](char c) { return uint8_t(c) <= 0x20 || uint8_t(c) == 0x7F; }))
        return "blank or control character in URL";
    const size_t colon = url.find(':');
    const std::string_view scheme = url.substr(0, colon);
    if (colon == std::string_view::npos || !(equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https")))
        return "only http and https URLs are opened";
    const std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//") || rest.size() == 2 || std::string_view("/?#").find(rest[2]) != std::string_view::npos)
        return "URL has no host";
    return {};
}

}  // namespace rt
