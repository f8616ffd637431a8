#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Manager.h"
#include "engine/page/PageProperties.h"
#include "engine/page/Page.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleLoader.h"
#include "tests/runtime/loading/TestPictures.h"

namespace engine::test {

namespace fs = std::filesystem;

// The engine's asset library as its sources stand (a module folder loads as its file does).
inline fs::path repositorySource() {
    return fs::path(READER_SOURCE_DIR) / "assets" / "engine" / "Repository";
}

// The asset library's classes in a fresh engine domain; nullptr (and a test failure) when it does not load.
inline std::shared_ptr<rt::ClassDomain> loadRepository() {
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const rt::ModuleResult loaded =
        rt::ModuleLoader::load(rt::ModuleSource{repositorySource().string(), "", true}, rt::LoaderContext{domain});
    EXPECT_TRUE(loaded.root) << loaded.error;
    return loaded.root ? domain : nullptr;
}

// A fresh engine manager and page registry on a fresh clock, with the real asset library, a
// scratch book folder (the data path) whose page files the test writes, a stage, and the log.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        Page::dispose();
        Page::pixelPolicy = PixelReleasePolicy();
        PageCore::nSize.reset();
        PageCore::lSize.reset();
        Manager::resetInstance();
        std::string pattern = (fs::temp_directory_path() / "engine-pages-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        mg().cxDomain = loadRepository();
        mg().param("dataPath", folder.string() + "/");
        mg().externalLog = rt::ValueFunction([this](const rt::ValueArray& args) {
            logLines.push_back(args.at(0).toString());
            return rt::Value();
        });
        stage = rt::Stage::create(1200, 900);
        holder = std::make_shared<rt::Sprite>();
        stage->addChild(holder);
    }

    void TearDown() override {
        Page::dispose();
        Manager::resetInstance();
        rt::Scheduler::instance().reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    Manager& mg() { return Manager::getInstance(); }

    // The properties the controller gives page `no` of a 600 x 800 book of `pages` pages whose
    // normal files are data/N/p001.png, p002.png, ... (pagesOffset 1).
    static PageProperties props(int no, int pages = 20) {
        PageProperties p;
        p.page = no;
        p.width = 600;
        p.height = 800;
        p.source = "file";
        p.pattern = "p";
        p.zeroPad = 3;
        p.ext = "png";
        p.pagesOffset = 1;
        p.pages = pages;
        return p;
    }

    // A flat page picture under data/<size>/ of the book folder.
    void writePicture(const std::string& relative, int w, int h, uint32_t argb = 0xFF336699) {
        const fs::path path = folder / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << rt::test::encodePng(w, h, [argb](int, int) { return argb; }, false);
    }
    // Normal files of pages [0, count) at 600 x 800, each its own colour.
    void writeNormalFiles(int count) {
        for (int i = 0; i < count; ++i) writePicture(fileOf("N", i), 600, 800, 0xFF000000u | uint32_t(0x101010 * (i % 15)));
    }
    static std::string fileOf(const std::string& size, int no) {
        const std::string number = std::to_string(no + 1);
        return "data/" + size + "/p" + std::string(3 - std::min<size_t>(number.size(), 3), '0') + number + ".png";
    }

    // Runs the clock in 5 ms steps (the queues advance on it) and the posted work of the load
    // workers until `done` holds or 5 s of real time pass.
    static bool pumpUntil(const std::function<bool()>& done) {
        auto& clock = rt::Scheduler::instance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            clock.runPending();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock.waitForWork(2);
            clock.advance(5);
        }
    }
    // Runs the clock and the workers for `ms` of virtual time.
    static void pumpFor(double ms) {
        auto& clock = rt::Scheduler::instance();
        const double end = clock.now() + ms;
        pumpUntil([&] { return clock.now() >= end; });
    }

    // Counts an event type on a dispatcher from now on.
    std::shared_ptr<int> count(rt::EventDispatcher& d, const std::string& type) {
        auto n = std::make_shared<int>(0);
        d.addEventListener(type, [n](rt::Event&) { ++*n; });
        return n;
    }

    bool logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    fs::path folder;
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<rt::Sprite> holder;
    std::vector<std::string> logLines;
};

}  // namespace engine::test
