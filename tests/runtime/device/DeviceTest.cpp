/*
 * Checks which URLs Device::urlRefusal accepts, where an empty result means allowed, and which
 * device Device::instance returns.
 */
#include "runtime/device/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/device/DesktopDevice.h"
#include "runtime/device/RecordingDevice.h"

namespace rt {
namespace {

TEST(Device, OpensOnlyAbsoluteHttpAndHttpsUrls) {
    // The UTF-8 host is split into two literals because c is a hex digit and would be read as part
    // of the \xBC escape.
    const std::vector<std::string> allowed = {
        "http://example.com",
        "https://example.com/path?q=1#top",
        "HTTPS://EXAMPLE.COM/",
        "http://user@example.com:8080/a",
        "https://example.com/?q=\"x\"&r='y';$(touch${IFS}/tmp/x)`id`|cat",  // quotes pass as they are
        "https://b\xC3\xBC" "cher.example/",                               // UTF-8 host
    };
    for (const auto& url : allowed) EXPECT_EQ(Device::urlRefusal(url), "") << url;

    // The NUL case passes a length of 20, the 19 characters before the NUL plus the NUL itself,
    // since a string built from the literal alone would stop there. The case with a quote is
    // refused for its space, as quotes pass above.
    const std::vector<std::string> refused = {
        "",
        "javascript:alert(1)",
        "JavaScript://example.com/%0Aalert(1)",
        "file:///etc/passwd",
        "ftp://example.com/file",
        "mailto:someone@example.com",
        "data:text/html,<b>x</b>",
        "example.com",
        "-http://example.com",
        "httpx://example.com",
        "http:example.com",
        "http://",
        "https:///path",
        "http://?q",
        "http://exa mple.com",
        " http://example.com",
        "http://example.com/\" --new-window",
        "http://example.com/\nfile:///etc/passwd",
        "http://example.com\t",
        std::string("http://example.com/\0x", 20),
        "http://example.com/\x7F",
    };
    for (const auto& url : refused) EXPECT_NE(Device::urlRefusal(url), "") << url;
}

TEST(Device, InstanceIsTheOneSetElseADesktopDevice) {
    auto recording = std::make_shared<RecordingDevice>();
    Device::setInstance(recording);
    EXPECT_EQ(&Device::instance(), recording.get());
    Device::instance().vibrate(30);
    EXPECT_EQ(recording->calls().size(), 1u);

    // The instance is shared by the whole process, so clearing it also keeps the recording device
    // out of later tests.
    Device::setInstance(nullptr);
    Device& fallback = Device::instance();
    EXPECT_NE(dynamic_cast<DesktopDevice*>(&fallback), nullptr);
    EXPECT_EQ(&Device::instance(), &fallback);  // made once, then kept
}

}  // namespace
}  // namespace rt
