/*
 * Shared ground for the widget tests: finds the fixture files, loads the widget skins and gives a
 * fixture with a stage, a pointer and a virtual clock. A test derives from WidgetStage, makes
 * clips by class name, acts through `input` and moves time with frame() or wait(). EventLog
 * records what a dispatcher sends along the way.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/Zentrik/UI/SimpleBtn.h"
#include "library/Zentrik/UI/SkinClass.h"
#include "runtime/events/Event.h"
#include "runtime/input/InputInjector.h"
#include "runtime/display/MovieClip.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleLoader.h"

namespace widgets::test {

// tests/fixtures: $READER_TEST_FIXTURES, else the source tree.
inline std::filesystem::path fixtures() {
    // A variable set to an empty text counts as not set; the null test has to come first, as
    // getenv returns null for a missing one.
    if (const char* env = std::getenv("READER_TEST_FIXTURES"); env && *env) return env;
    return std::filesystem::path(READER_SOURCE_DIR) / "tests" / "fixtures";
}

// The widgets' test skin module (tests/fixtures/skins/widgets), loaded into a domain of its own.
inline std::shared_ptr<rt::ClassDomain> loadWidgetSkins() {
    zentrik::SimpleBtn::defineClass();
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    auto folder = fixtures() / "skins" / "widgets";
    rt::ModuleResult result = rt::ModuleLoader::load(rt::ModuleSource{folder.string(), {}, true}, rt::LoaderContext{domain});
    EXPECT_EQ(result.error, "");
    return domain;
}

// A stage on a fresh virtual clock, the skin domain and the pointer.
class WidgetStage : public ::testing::Test {
protected:
    // The scheduler is shared by the whole process, so it is reset before the stage is made. A
    // derived fixture has to call this before it uses `stage`.
    void SetUp() override {
        rt::Scheduler::instance().reset();
        stage = rt::Stage::create(800, 600);
        input = std::make_unique<rt::InputInjector>(stage);
        skins = loadWidgetSkins();
    }

    zentrik::SkinClass skin(std::string_view name) const { return zentrik::SkinClass::find(*skins, name); }
    // Null when the created object is not a MovieClip, so check the result before using it.
    std::shared_ptr<rt::MovieClip> make(std::string_view name) const {
        return std::dynamic_pointer_cast<rt::MovieClip>(skins->create(name));
    }
    // One frame at 30 fps.
    static void frame() { rt::Scheduler::instance().advance(1000.0 / 30); }
    static void wait(double ms) { rt::Scheduler::instance().advance(ms); }

    std::shared_ptr<rt::Stage> stage;
    std::unique_ptr<rt::InputInjector> input;
    std::shared_ptr<rt::ClassDomain> skins;
};

// The names of the events `types` that reach `target`, in order.
class EventLog {
public:
    // The listeners hold `this`; a copy would stay empty while they went on writing to the
    // original.
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
    // Nothing takes the listeners off again, so the log has to outlive the events its target
    // sends.
    EventLog(rt::EventDispatcher& target, std::initializer_list<const char*> types) {
        for (const char* type : types)
            target.addEventListener(type, [this](rt::Event& e) { names.push_back(e.type()); });
    }
    // Empties the log, so count() covers what came since the last take().
    std::vector<std::string> take() { return std::exchange(names, {}); }
    size_t count(std::string_view type) const { return std::count(names.begin(), names.end(), type); }

    std::vector<std::string> names;
};

}  // namespace widgets::test
