/*
 * Runs the shell against folders, a clock and a host that the test controls. A test passes a book
 * folder to hostOptions(), gives the result to start() and moves the virtual clock with
 * runUntil(), while the host functions and root listeners record loads, log lines, step times and
 * events. The managers, device and shared objects are global state, so SetUp() and TearDown() both
 * reset them. A test that calls that pair itself must also reset root, or start() takes the
 * restart path, and must clear the recorded lists it compares, since they carry over.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/Manager.h"
#include "engine/control/CorvadexV2.h"
#include "engine/page/Page.h"
#include "runtime/device/RecordingDevice.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/storage/SharedObject.h"
#include "runtime/time/Scheduler.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/Params.h"
#include "shell/layout/v2mobile/UI.h"

namespace shell::test {

namespace fs = std::filesystem;

// The folder must not be empty, because back() needs a last character. "books" becomes "books/"
// and "books/" stays as it is.
inline std::string withSlash(const std::string& folder) { return folder.back() == '/' ? folder : folder + "/"; }
inline std::string booksDir() { return withSlash(READER_BOOKS_DIR); }
inline std::string engineDir() { return withSlash(READER_ENGINE_DIR); }
inline std::string englishBook() { return booksDir() + "english-coast/"; }
inline std::string arabicBook() { return booksDir() + "arabic-geography/"; }

// Missing parent folders are created first. Binary mode keeps the bytes as given, which matters
// when a test writes something that is not text.
inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string readFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own that goes with the object; optionally a copy of a built sample book.
class TempFolder {
public:
    explicit TempFolder(const std::string& copyOf = "") {
        // mkdtemp() replaces the six X characters in place, so it needs a writable buffer and not
        // a literal.
        std::string pattern = (fs::temp_directory_path() / "shell-test-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        // The contents of the source folder land directly in the new one, so "settings.dat" of the
        // copied book is found by file("settings.dat").
        if (!copyOf.empty()) fs::copy(copyOf, folder_, fs::copy_options::recursive);
    }
    ~TempFolder() {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not end the program from a destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Two objects owning one folder would let the first destroyed delete it under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends in a slash because book paths are joined by appending the file name.
    std::string path() const { return folder_.string() + "/"; }
    fs::path file(const std::string& name) const { return folder_ / name; }

private:
    fs::path folder_;
};

// The shell started as the reader starts it, on the virtual clock, with a host that records the
// kinds of every load it is told of and points the shared modules at the build's engine folder.
class ShellTest : public ::testing::Test {
protected:
    static constexpr int kStageW = 1024, kStageH = 768;

    void SetUp() override {
        // Comes before the resets so that whatever reads the variable afterwards finds this test's
        // own folder. The last argument replaces a value already in the environment.
        setenv("READER_STORAGE_DIR", storage.path().c_str(), 1);
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        rt::SharedObject::resetForTests();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        shell::Manager::resetInstance();
        // A new recorder each time, so callsOf() tells about the current run alone.
        device = std::make_shared<rt::RecordingDevice>();
        rt::Device::setInstance(device);
        stage = rt::Stage::create(kStageW, kStageH);
    }

    void TearDown() override {
        shell::Manager::resetInstance();
        engine::Page::dispose();
        engine::Manager::resetInstance();
        rt::Device::setInstance(nullptr);
        rt::SharedObject::resetForTests();
        unsetenv("READER_STORAGE_DIR");
    }

    Manager& mg() { return Manager::getInstance(); }
    // Needs a screen to be present, as the pointer is dereferenced. A screen of another type makes
    // the reference cast throw, which fails the test.
    UI& screen() { return dynamic_cast<UI&>(*mg().ui); }

    // Host options for a book folder: shared modules from `modules` (the build's engine folder).
    rt::Value hostOptions(const std::string& book, const std::string& modules = engineDir()) {
        // Both hooks share this code; the label decides which list the kind goes to. The kind is
        // noted before the address is changed, so the lists are the same whichever module folder
        // is used.
        auto redirect = [this, modules](const char* what) {
            return rt::ValueFunction([this, modules, what](const rt::ValueArray& args) {
                const std::string kind = args.at(0).toString();
                (std::string(what) == "shell" ? kinds : engineKinds).push_back(kind);
                // These three come from the engine build and not from the book. The file name is
                // kept and its folder replaced, and the new address is written into the request
                // object for the loader to use.
                if (kind == "corvadex" || kind == "contentRenderer" || kind == "repository") {
                    const rt::Value& request = args.at(1);
                    request.set("url", modules + fs::path(request.get("url").toString()).filename().string());
                }
                return rt::Value();
            });
        };
        return rt::ValueObject{
            {"basePath", book},
            {"dataPath", book},
            {"log", rt::ValueFunction([this](const rt::ValueArray& args) {
                 logLines.push_back(args.empty() ? "" : args[0].toString());
                 // Picks out the chain's step lines. Dropping the five characters of "step "
                 // leaves the number at the front, and stoi() stops at the first character that is
                 // not a digit.
                 if (logLines.back().starts_with("step "))
                     stepTimes[std::stoi(logLines.back().substr(5))] = rt::Scheduler::instance().now();
                 return rt::Value();
             })},
            {"hooksClass", rt::ValueObject{{"loadAssetHook", redirect("shell")}, {"loadCXAssetHook", redirect("engine")}}},
        };
    }

    void start(const rt::Value& options) {
        // The listeners are added once, with the root. A restart keeps the same root, so its
        // events are recorded once each and not twice.
        if (!root) {
            root = CalvenorMobileV2::create(stage, options);
            root->addEventListener(Manager::INITIALIZED, [this](rt::Event&) {
                // The suffix tells a first start, where the engine does not exist yet, from a
                // restart that finds it in place.
                events.push_back(std::string("INITIALIZED") + (mg().cx ? " with engine" : ""));
            });
            root->addEventListener(Manager::READY, [this](rt::Event&) { events.push_back("READY"); });
        } else {
            mg().start(root, options);
        }
    }

    // Moves the virtual clock a frame at a time, letting the loaders' workers finish, until `done`
    // holds (true) or 10 s of real time pass.
    bool runUntil(const std::function<bool()>& done) {
        // The limit is in real time because the loaders' workers run in real time, while the
        // chain's waits pass on the virtual clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto& scheduler = rt::Scheduler::instance();
        // The condition is tested before the clock moves, so one that already holds costs no
        // frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            scheduler.advance(1000.0 / 30);
            scheduler.waitForWork(1);
        }
        return true;
    }

    // A failed chain also counts as settled and gives true, so callers have to check chainState()
    // afterwards. Waiting for Ready alone would use up the whole 10 s on a failure.
    bool runUntilSettled() {
        return runUntil([this] {
            return mg().chainState() == Manager::ChainState::Ready || mg().chainState() == Manager::ChainState::Failed;
        });
    }

    // Ready does not yet mean that the page has content, so that is asked for too. The order
    // guards against a missing engine.
    bool firstPageShown() {
        return mg().chainState() == Manager::ChainState::Ready && mg().cx &&
               mg().cx->getPageContent(mg().cx->currentPage()) != nullptr;
    }

    // Declared first and so destroyed last: the folder stays until the members below have been
    // released.
    TempFolder storage;
    std::shared_ptr<rt::RecordingDevice> device;
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<CalvenorMobileV2> root;
    std::vector<std::string> kinds;        // "loadAsset" kinds the shell told its host of
    std::vector<std::string> engineKinds;  // "loadCXAsset" kinds relayed from the engine
    std::vector<std::string> events;
    std::vector<std::string> logLines;
    std::map<int, double> stepTimes;  // when each step of the chain began, on the virtual clock
};

}  // namespace shell::test
