/*
 * Drives a DesktopDevice without a display and checks what leaves it: the arguments an external
 * URL opener is started with, and the lines it logs for toasts, shares, refusals and exit. The
 * fixture writes the opener as a shell script and collects log lines in a vector. The script runs
 * in its own process, so tests wait for its output file, while log lines are read straight after
 * the call.
 */
#include "runtime/device/DesktopDevice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/display/Stage.h"
#include "runtime/host/HeadlessHost.h"
#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// A URL opener that writes its argument count and arguments, one a line, next to itself.
class DesktopDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        opener = folder.path() / "opener";
        // The script writes argv.tmp and then renames it, so a reader that sees argv finds the
        // whole text. For one argument u it holds 1, then u, each on its own line.
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "out=\"$(dirname \"$0\")/argv\"\n"
                                 "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        device.setUrlOpener(opener.string());
        device.setLog([this](const std::string& m) { log.push_back(m); });
    }

    // What the opener was started with; empty when it did not run within a few seconds.
    std::string openerArguments() const {
        const fs::path out = folder.path() / "argv";
        // Up to 500 waits of 10 ms make about 5 seconds; after that the file cannot be opened and
        // the text stays empty.
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        return text.str();
    }

    test::TempFolder folder;
    fs::path opener;
    DesktopDevice device;
    std::vector<std::string> log;
};

TEST_F(DesktopDeviceTest, StartsTheOpenerWithTheUrlAsItsOnlyArgument) {
    const fs::path marker = folder.path() / "ran";
    // ${IFS} expands to white space in a shell, so the touch commands need no literal space, which
    // would get the URL refused.
    const std::string urls[] = {
        "https://example.com/a?q=\"x\"&r='y';$(touch${IFS}" + marker.string() + ")`touch${IFS}" + marker.string() + "`",
        "http://example.com/?q=%20plain",
    };
    for (const auto& url : urls) {
        // Output left by the previous URL would otherwise satisfy the wait at once.
        fs::remove(folder.path() / "argv");
        ASSERT_TRUE(device.openUrl(url)) << url;
        EXPECT_EQ(openerArguments(), "1\n" + url + "\n");
    }
    EXPECT_FALSE(fs::exists(marker)) << "a shell ran the URL";
}

TEST_F(DesktopDeviceTest, RefusedUrlsStartNothingAndAreLogged) {
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/", "http://a b/"}) {
        log.clear();
        EXPECT_FALSE(device.openUrl(url)) << url;
        ASSERT_EQ(log.size(), 1u) << url;
        EXPECT_NE(log[0].find("refused"), std::string::npos) << log[0];
    }
    // An opener started by mistake would write from another process, so it gets a moment to do so
    // before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(folder.path() / "argv"));
}

TEST_F(DesktopDeviceTest, AMissingOpenerIsReported) {
    // The URL is an allowed one, so the false result comes from the failed start.
    device.setUrlOpener((folder.path() / "no-such-opener").string());
    EXPECT_FALSE(device.openUrl("https://example.com/"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("cannot start"), std::string::npos) << log[0];
}

TEST_F(DesktopDeviceTest, ToastsGoToTheLogAndTheHook) {
    std::vector<std::pair<std::string, bool>> shown;
    device.setToastHook([&](const std::string& text, bool longDuration) { shown.emplace_back(text, longDuration); });
    device.toast("Saved", true);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"Saved", true}}));
    EXPECT_EQ(log, std::vector<std::string>{"toast: Saved"});
}

TEST_F(DesktopDeviceTest, WithoutADisplayASharedTextGoesToTheLog) {
    // Empty fields are left out: text and URL are joined by a newline, and a file is named by its
    // path.
    device.share({"A quote", "https://example.com/b", ""});
    device.share({"", "", "/tmp/page.png"});
    EXPECT_EQ(log, (std::vector<std::string>{"share: A quote\nhttps://example.com/b", "share: file /tmp/page.png"}));
}

TEST_F(DesktopDeviceTest, ExitEndsTheAttachedHostsLoop) {
    device.exit();  // no host yet: only logged
    EXPECT_EQ(log.size(), 1u);

    HeadlessHost host(Stage::create(40, 30));
    device.attach(&host);
    device.setFullScreen(true);  // a headless host has no screen
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(host.quitRequested());
    device.exit();
    EXPECT_TRUE(host.quitRequested());
    // The quit came before the loop, so run() returns without counting a frame.
    EXPECT_TRUE(host.run(100));
    EXPECT_EQ(host.frameCount(), 0u);
}

TEST_F(DesktopDeviceTest, FactsNameTheMachine) {
    const DeviceFacts f = device.facts();
    EXPECT_FALSE(f.manufacturer.empty());
#if defined(__x86_64__)
    EXPECT_EQ(f.architecture, "x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(f.architecture, "aarch64");
#endif
    EXPECT_FALSE(f.touchScreen);  // no touch screen without a display
}

}  // namespace
}  // namespace rt
