/*
 * Gives engine tests temporary copies of fixture books, fakes that write down the calls they get,
 * and a fixture that starts an engine root against them. EngineTest passes the fake renderer in
 * through the start options and the fake transition through the transition factories. Renderer
 * calls and root events land in one journal, so a test can check their order across objects, while
 * each fake transition keeps a list of its own. Loads finish in real time and the engine runs on a
 * virtual clock, so the waits here pump posted work and leave that clock alone.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/CXAPI.h"
#include "engine/ConfigCodec.h"
#include "engine/control/CorvadexV2.h"
#include "engine/Manager.h"
#include "engine/content/ContentRenderer.h"
#include "engine/content/PageRenderer.h"
#include "engine/page/Page.h"
#include "engine/control/registerEngineClasses.h"
#include "engine/transitions/Transition.h"
#include "engine/TransitionEvents.h"
#include "library/Zentrik/Abstract/DynamicEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/loading/IOErrorEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/modules/ModuleLoader.h"

namespace engine::test {

namespace fs = std::filesystem;

// tests/fixtures: $READER_TEST_FIXTURES, else the source tree.
inline fs::path fixtures() {
    // A variable that is set but empty counts as unset and falls through to the source tree.
    if (const char* env = std::getenv("READER_TEST_FIXTURES"); env && *env) return env;
    return fs::path(READER_SOURCE_DIR) / "tests" / "fixtures";
}

inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete when the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const fs::path& path) {
    // A file that can't be opened reads as an empty string, with no error raised.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fixture book copied to a folder of its own, which goes with the object.
class TempBook {
public:
    explicit TempBook(const std::string& fixture) {
        std::string pattern = (fs::temp_directory_path() / "engine-book-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, which is why the pattern is a writable local
        // string. The folder then exists already, so the copy below puts the fixture's contents
        // straight into it.
        folder_ = mkdtemp(pattern.data());
        fs::copy(fixtures() / "books" / fixture, folder_, fs::copy_options::recursive);
    }
    ~TempBook() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Two objects with the same folder would each remove it, the first while the other still needs
    // it.
    TempBook(const TempBook&) = delete;
    TempBook& operator=(const TempBook&) = delete;

    // The folder with a trailing slash, as the engine's path prefixes are.
    std::string path() const { return folder_.string() + "/"; }
    fs::path file(const std::string& name) const { return folder_ / name; }

    // The stored config: a module whose root field `xml` holds `text` (scrambled unless `plain`).
    void writeStoredConfig(const std::string& text, bool plain = false) const {
        // config.dat is a folder here, made by writeFile. Its module.xml names config.txt as the
        // source of the field `xml`, so the two file names must stay in step.
        writeFile(folder_ / "config.dat" / "config.txt", plain ? text : ConfigCodec::encode(text));
        writeFile(folder_ / "config.dat" / "module.xml",
                  R"(<module version="1"><root><field name="xml" src="config.txt"/></root></module>)");
    }
    // config.xml scrambled into config.dat.
    void storeConfigXml() const { writeStoredConfig(readFile(folder_ / "config.xml")); }

private:
    fs::path folder_;
};

// A transition that records what it is asked and announces moves when told.
class FakeTransition : public TransitionUI {
public:
    void nextPage() override { calls.push_back("nextPage"); }
    void prevPage() override { calls.push_back("prevPage"); }
    void updateSize() override { calls.push_back("updateSize"); }
    void showPage(int pageNo, bool firstRun = false) override {
        calls.push_back("showPage " + std::to_string(pageNo) + (firstRun ? " first" : ""));
        // Only a first run announces its page at once, as the engine's start waits for an arrival.
        // Later calls are just recorded, and the test decides through move() or arrive() when the
        // page is reached.
        if (firstRun) dispatchEvent(zentrik::DynamicEvent(TransitionEvents::NEW_PAGE, pageNo));
    }
    void init(const TransitionSetup& s) override {
        setup = s;
        calls.push_back("init");
    }
    void gotoPage(int pageNo, bool quick = false) override {
        calls.push_back("gotoPage " + std::to_string(pageNo) + (quick ? " quick" : ""));
    }
    void disableMouseInteraction() override { mouse = false; }
    void enableMouseInteraction() override { mouse = true; }
    void end() override { ended = true; }

    // A called move: "transition_started", then the arrival at `param` (a number or a pair).
    void move(const rt::Value& param) {
        dispatchEvent(rt::Event(TransitionEvents::TRANSITION_STARTED));
        arrive(param);
    }
    void arrive(const rt::Value& param) {
        // NEW_PAGE goes out before TARGET_REACHED, and tests that compare journal entries in
        // sequence depend on that order.
        dispatchEvent(zentrik::DynamicEvent(TransitionEvents::NEW_PAGE, param));
        dispatchEvent(zentrik::DynamicEvent(TransitionEvents::TARGET_REACHED, param));
    }

    std::vector<std::string> calls;
    TransitionSetup setup;
    // Starts true in each new fake, so a test can tell whether the engine switched the mouse off
    // on a transition built later.
    bool mouse = true;
    bool ended = false;
};

// Writes what happens, in order, into a shared list.
using Journal = std::shared_ptr<std::vector<std::string>>;

// Notes each call with the page renderer's id, for example "show 3", in the journal it shares with
// the renderer that generated it.
class FakePageRenderer : public PageRenderer {
public:
    FakePageRenderer(int id, Journal journal) : id_(id), journal_(std::move(journal)) {}
    void start() override { note("start"); }
    void show() override { note("show"); }
    void prepare() override { note("prepare"); }
    void zoomIn() override { note("zoomIn"); }
    void zoomOut() override { note("zoomOut"); }
    void flush() override { note("flush"); }
    void updateSize(rt::Event&) override { note("updateSize"); }

private:
    void note(const char* what) { journal_->push_back(std::string(what) + " " + std::to_string(id_)); }
    int id_;
    Journal journal_;
};

// A renderer whose plain text is the source element's text.
class FakeRenderer : public rt::Sprite, public ContentRenderer {
public:
    // The journal is handed on to each page renderer from generate(), so calls on the renderer and
    // on its pages appear in one sequence. Without an argument the fake gets a private list.
    explicit FakeRenderer(Journal journal = std::make_shared<std::vector<std::string>>()) : journal(std::move(journal)) {}

    void init(Manager&) override { journal->push_back("init"); }
    std::shared_ptr<PageRenderer> generate(const std::shared_ptr<Page>&, pugi::xml_node, int id,
                                           const std::string&) override {
        return std::make_shared<FakePageRenderer>(id, journal);
    }
    void stopAllInteractions() override { journal->push_back("stopAll"); }
    void enterZoomMode() override {}
    void exitZoomMode() override {}
    std::string getPlainText(pugi::xml_node source) override { return source.text().get(); }
    std::shared_ptr<rt::DisplayObject> getTLFText(const std::shared_ptr<rt::TextField>&, bool rtl) override {
        return named(rtl ? "text rtl" : "text");
    }
    std::shared_ptr<rt::DisplayObject> getTLFImage(const std::shared_ptr<rt::TextField>&, bool rtl) override {
        return named(rtl ? "image rtl" : "image");
    }
    void enterBitmapDrawMode() override {}
    void exitBitmapDrawMode() override {}
    void end() override { journal->push_back("end"); }

    Journal journal;

private:
    // The name is the only mark on the empty sprite, and shows a test which getter ran and whether
    // rtl was passed.
    static std::shared_ptr<rt::DisplayObject> named(const char* name) {
        auto s = std::make_shared<rt::Sprite>();
        s->setName(name);
        return s;
    }
};

// Runs posted work (loads finish on workers) in real time until `done` holds or 5 s pass.
inline bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Work runs and `done` is asked before the deadline is looked at, so even a late pass that
        // meets the condition returns true. The virtual clock isn't advanced here; a condition
        // that hangs on a timer needs an advance() by the caller.
        rt::Scheduler::instance().runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        rt::Scheduler::instance().waitForWork(5);
    }
}

// The root of a module file as a host gets it, with the load's error (empty when it loaded).
struct LoadedModule {
    std::shared_ptr<rt::DisplayObject> root;
    std::string error;
};
inline LoadedModule loadModuleFile(const std::string& path) {
    auto loader = std::make_shared<rt::Loader>();
    bool done = false;
    LoadedModule out;
    // Both listeners are in place before load(), so neither outcome can be missed. They write to
    // locals of this function through references.
    loader->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) { done = true; });
    loader->contentLoaderInfo()->addEventListener(rt::IOErrorEvent::IO_ERROR, [&](rt::Event& e) {
        out.error = static_cast<rt::IOErrorEvent&>(e).text();
        done = true;
    });
    loader->load(rt::URLRequest(path));
    // On a timeout the error is filled in here, and root still takes whatever content the loader
    // has at that point.
    if (!pumpUntil([&] { return done; })) out.error = path + " did not load within 5 s";
    out.root = loader->content();
    return out;
}

// A fresh engine on a fresh clock: the fake transition stands in for "PageSlide", a fake renderer,
// a hooks object and a log that the test reads.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal = std::make_shared<std::vector<std::string>>();
        transitions.clear();
        hooks = rt::Value::object();
        loadAssets.clear();
        logLines.clear();
        // The clock, the pages and the manager are shared by the whole process, so they are reset
        // before the root is made; otherwise state from an earlier test would leak into this one.
        rt::Scheduler::instance().reset();
        rt::installModuleFactory();
        Page::dispose();
        Manager::resetInstance();
        Transition::define("PageFlip", {});  // only the fake transition is built
        Transition::define("PageSlide", [this] {
            auto t = std::make_shared<FakeTransition>();
            // The fixture keeps a reference to each transition built, so a test can still read the
            // calls and the `ended` flag of one that the engine has replaced.
            transitions.push_back(t);
            return t;
        });
        stage = rt::Stage::create(1024, 768);
        root = rt::MovieClip::create<CorvadexV2>();
        renderer = std::make_shared<FakeRenderer>(journal);
        for (const char* type : {CXAPI::READY, CXAPI::NEW_PAGE, CXAPI::REACHED_TARGET, CXAPI::TRANSITION_STARTED})
            root->addEventListener(type, [this](rt::Event& e) {
                auto* d = dynamic_cast<zentrik::DynamicEvent*>(&e);
                // An event with a parameter is noted as type and value, such as "NEW_PAGE 0", and
                // a plain one as its type alone. readyCount() relies on this when it looks for
                // exactly "READY".
                journal->push_back(e.type() + (d ? " " + d->param.toString() : ""));
            });
        hooks.set("loadAssetHook", rt::ValueFunction([this](const rt::ValueArray& args) {
                      loadAssets.push_back(args.at(0).toString() + " " + args.at(1).get("url").toString());
                      return rt::Value();
                  }));
    }

    void TearDown() override {
        Page::dispose();
        Manager::resetInstance();
        // The factory captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        Transition::define("PageSlide", {});
        registerEngineClasses();
    }

    rt::Value options(const TempBook& book) {
        return rt::ValueObject{
            {"basePath", book.path()},
            {"dataPath", book.path()},
            {"width", 1000},
            {"height", 700},
            {"hooksClass", hooks},
            {"contentRenderer", rt::Value(std::static_pointer_cast<rt::DisplayObject>(renderer))},
            {"log", rt::ValueFunction([this](const rt::ValueArray& args) {
                 logLines.push_back(args.at(0).toString());
                 return rt::Value();
             })},
        };
    }

    // The first start as a host makes it: start, add the root, 100 ms, the loads.
    bool startEngine(const rt::Value& opts) {
        root->start(opts);
        stage->addChild(root);
        rt::Scheduler::instance().advance(100);
        return waitForReady();
    }
    // Until the next "READY", or the start stopped with a logged reason.
    bool waitForReady() {
        // Counting from here makes the wait work for restarts: with one READY in the journal, it
        // succeeds when a second arrives. A READY noted before this call doesn't count.
        const size_t before = readyCount();
        pumpUntil([&] {
            // The log isn't cleared between starts, so a failure line from an earlier start ends
            // the wait after the first pump. The result still rests on the READY count alone.
            return readyCount() > before || logged("could not be read") || logged("no page can be shown");
        });
        return readyCount() > before;
    }

    size_t readyCount() const { return static_cast<size_t>(std::count(journal->begin(), journal->end(), "READY")); }
    bool logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    Manager& mg() { return Manager::getInstance(); }
    // The latest transition built; at least one must exist, so call this only after a start has
    // made it.
    FakeTransition& transition() { return *transitions.back(); }
    // The journal's entries from `from` on.
    std::vector<std::string> since(size_t from) const { return {journal->begin() + from, journal->end()}; }

    // SetUp puts a new list here and gives the same pointer to the renderer. Replacing it later
    // would leave the renderer writing to the old list, so read from a position with since()
    // instead.
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<CorvadexV2> root;
    std::shared_ptr<FakeRenderer> renderer;
    std::vector<std::shared_ptr<FakeTransition>> transitions;
    rt::Value hooks = rt::Value::object();
    std::vector<std::string> loadAssets;
    std::vector<std::string> logLines;
};

}  // namespace engine::test
