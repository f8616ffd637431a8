#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "runtime/display/MovieClip.h"
#include "runtime/modules/BoundSymbol.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ClassRegistry.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleLoader.h"
#include "runtime/text/TextField.h"
#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt::test {

// tests/fixtures: $READER_TEST_FIXTURES, else the source tree.
inline std::filesystem::path fixtures() {
    if (const char* env = std::getenv("READER_TEST_FIXTURES"); env && *env) return env;
    return std::filesystem::path(READER_SOURCE_DIR) / "tests" / "fixtures";
}

inline std::filesystem::path moduleFixture(const std::string& name) { return fixtures() / "modules" / name; }

inline std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{}};
}

// Writes a module folder: module.xml and the other files given by path.
inline void writeModule(const std::filesystem::path& folder, const std::string& xml,
                        const std::map<std::string, std::string>& files = {}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "module.xml", std::ios::binary) << xml;
    for (const auto& [path, bytes] : files) {
        std::filesystem::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << bytes;
    }
}

// A behaviour class: it sees its symbol's children and fields once the builder is done.
class TestButton : public MovieClip, public BoundSymbol {
public:
    explicit TestButton(Timeline timeline) : MovieClip(std::move(timeline)) { setButtonMode(true); }
    void symbolBuilt() override {
        ++builtCalls;
        if (auto label = std::dynamic_pointer_cast<TextField>(getChildByName("label"))) labelAtBuild = label->text();
    }
    int builtCalls = 0;
    std::string labelAtBuild;
};

// A code entry: it records the root field "xml" as it stood when the module was complete.
class TestEngine : public MovieClip, public BoundSymbol {
public:
    explicit TestEngine(Timeline timeline) : MovieClip(std::move(timeline)) {}
    void symbolBuilt() override { configAtBuild = field("xml").toString(); }
    std::string configAtBuild;
};

inline void registerTestClasses() {
    ClassRegistry::instance().defineBehaviour("test.Button", ClassRegistry::factoryOf<TestButton>());
    ClassRegistry::instance().defineCodeEntry("test.Engine", ClassRegistry::factoryOf<TestEngine>());
}

// Loads a module folder into `domain`.
inline ModuleResult loadFolder(const std::filesystem::path& folder, const std::shared_ptr<ClassDomain>& domain) {
    return ModuleLoader::load(ModuleSource{folder.string(), {}, true}, LoaderContext{domain});
}

}  // namespace rt::test
