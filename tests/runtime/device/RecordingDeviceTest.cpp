/*
 * Checks that RecordingDevice turns calls into Call entries, a name with text arguments, that can
 * be compared as plain values.
 */
#include "runtime/device/RecordingDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

using Call = RecordingDevice::Call;

TEST(RecordingDevice, RecordsEachCallInOrder) {
    RecordingDevice device;
    device.toast("Saved");
    device.toast("Bookmark added", true);
    device.share({"A quote", "https://example.com/book", "/tmp/page.png"});
    device.vibrate(40);
    device.setKeepAwake(true);
    device.setFullScreen(false);
    device.exit();

    // Arguments are stored as text: 40 becomes "40", a flag becomes on or off, and a toast without
    // its second argument is short.
    const std::vector<Call> expected = {
        {"toast", {"Saved", "short"}},
        {"toast", {"Bookmark added", "long"}},
        {"share", {"A quote", "https://example.com/book", "/tmp/page.png"}},
        {"vibrate", {"40"}},
        {"keepAwake", {"on"}},
        {"fullScreen", {"off"}},
        {"exit"},
    };
    EXPECT_EQ(device.calls(), expected);
    EXPECT_EQ(device.callsOf("toast").size(), 2u);
    device.clear();
    EXPECT_TRUE(device.calls().empty());
}

TEST(RecordingDevice, OpenUrlRecordsAllowedUrlsAndRefusals) {
    RecordingDevice device;
    EXPECT_TRUE(device.openUrl("https://example.com/help"));
    EXPECT_FALSE(device.openUrl("javascript:alert(1)"));
    EXPECT_FALSE(device.openUrl("file:///etc/passwd"));

    EXPECT_EQ(device.callsOf("openUrl"), (std::vector<Call>{{"openUrl", {"https://example.com/help"}}}));
    // A refusal is kept under its own name, with the URL first and the reason second, so
    // callsOf("openUrl") holds accepted URLs only.
    const auto refusals = device.callsOf("refuseUrl");
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0].args[0], "javascript:alert(1)");
    EXPECT_EQ(refusals[1].args[0], "file:///etc/passwd");
    EXPECT_EQ(refusals[1].args[1], Device::urlRefusal("file:///etc/passwd"));
}

TEST(RecordingDevice, ReportsTheFactsItWasGiven) {
    RecordingDevice device;
    // The facts come from the test, not from the machine it runs on.
    device.setFacts({"Acme", "arm64", true});
    const DeviceFacts f = device.facts();
    EXPECT_EQ(f.manufacturer, "Acme");
    EXPECT_EQ(f.architecture, "arm64");
    EXPECT_TRUE(f.touchScreen);
}

}  // namespace
}  // namespace rt
