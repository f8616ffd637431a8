#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/events/Event.h"
#include "runtime/input/InputInjector.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/time/Scheduler.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/Params.h"

namespace shell::test {

// tests/fixtures: $READER_TEST_FIXTURES, else the source tree.
inline std::filesystem::path fixtures() {
    if (const char* env = std::getenv("READER_TEST_FIXTURES"); env && *env) return env;
    return std::filesystem::path(READER_SOURCE_DIR) / "tests" / "fixtures";
}

// A sprite filled with one colour over (0, 0, w, h).
inline std::shared_ptr<rt::Sprite> box(double w, double h) {
    auto s = std::make_shared<rt::Sprite>();
    s->graphics().beginFill(0x336699);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

// The screen's parts on a stage of their own, with the small test skin (tests/fixtures/skins/shell)
// as the design domain, settings of the test's choosing and a root whose stage-input functions are
// counted. No start-up chain runs and no engine is loaded: texts show as plain text fields.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int kStageW = 1024, kStageH = 768;

    void SetUp() override {
        rt::Scheduler::instance().reset();
        shell::Manager::resetInstance();
        stage = rt::Stage::create(kStageW, kStageH);
        input = std::make_unique<rt::InputInjector>(stage);
        root = std::make_shared<CalvenorMobileV2>();
        stage->addChild(root);
        mg().root = root;
        auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
        auto folder = fixtures() / "skins" / "shell";
        rt::ModuleResult result =
            rt::ModuleLoader::load(rt::ModuleSource{folder.string(), {}, true}, rt::LoaderContext{domain});
        ASSERT_EQ(result.error, "");
        mg().designDomain = domain;
        mg().defaultDomain = domain;
        settings("English");
        countStageInput();
    }

    void TearDown() override { shell::Manager::resetInstance(); }

    static Manager& mg() { return Manager::getInstance(); }

    // Settings with this language and the extra elements given ("<rtl>true</rtl>").
    void settings(const std::string& language, const std::string& more = "") {
        auto doc = std::make_shared<pugi::xml_document>();
        const std::string text = "<settings><language>" + language + "</language>" + more + "</settings>";
        ASSERT_TRUE(doc->load_string(text.c_str()));
        mg().parameters().settingsXML = doc;
    }

    // The root's stage-input functions, counted: blocked() is disables minus enables.
    void countStageInput() {
        root->setField("disableStageMouseInteraction", rt::ValueFunction([this](const rt::ValueArray&) {
                           ++disables;
                           return rt::Value();
                       }));
        root->setField("enableStageMouseInteraction", rt::ValueFunction([this](const rt::ValueArray&) {
                           ++enables;
                           return rt::Value();
                       }));
    }
    int blocked() const { return disables - enables; }

    static void wait(double ms) { rt::Scheduler::instance().advance(ms); }
    int children() const { return stage->numChildren(); }
    std::shared_ptr<rt::DisplayObject> top() const { return stage->getChildAt(stage->numChildren() - 1); }

    std::shared_ptr<rt::Stage> stage;
    std::unique_ptr<rt::InputInjector> input;
    std::shared_ptr<CalvenorMobileV2> root;
    int disables = 0, enables = 0;
};

// The names of the events `types` that reach `target`, in order.
class Events {
public:
    Events(rt::EventDispatcher& target, std::initializer_list<const char*> types) {
        for (const char* type : types)
            target.addEventListener(type, [this](rt::Event& e) { names.push_back(e.type()); });
    }
    size_t count(const std::string& type) const { return std::count(names.begin(), names.end(), type); }
    std::vector<std::string> names;
};

}  // namespace shell::test
