#include "engine/CorvadexV2.h"

#include <gtest/gtest.h>

#include "engine/Controller.h"
#include "engine/transitions/PageSlide.h"
#include "runtime/modules/ModuleLoader.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

using CorvadexV2Test = EngineTest;

TEST_F(CorvadexV2Test, TheEngineModuleRootIsMadeByItsCodeEntry) {
    registerEngineClasses();
    registerEngineClasses();  // harmless twice
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    const auto folder = fixtures() / "engine" / "Corvadex.mod";
    rt::ModuleResult result = rt::ModuleLoader::load(rt::ModuleSource{folder.string(), {}, true}, rt::LoaderContext{domain});
    ASSERT_EQ("", result.error);
    auto engineRoot = std::dynamic_pointer_cast<CorvadexV2>(result.root);
    ASSERT_NE(nullptr, engineRoot);
    EXPECT_EQ(engineRoot.get(), CorvadexV2::corvadexV2);
    EXPECT_EQ(&Manager::getInstance(), engineRoot->mg);
    EXPECT_EQ("test", engineRoot->field("build").toString());
    engineRoot->setField("disableDrag", true);
    EXPECT_TRUE(engineRoot->field("disableDrag").toBoolean());
    result.root.reset();
    engineRoot.reset();
    EXPECT_EQ(nullptr, CorvadexV2::corvadexV2) << "no dangling instance";
}

TEST_F(CorvadexV2Test, DebugAddsACopyForEachRepeatedName) {
    CorvadexV2::_debugObs = rt::Value::object();
    CorvadexV2::debug("page", 1);
    CorvadexV2::debug("page", 2);
    CorvadexV2::debug("page", 3);
    CorvadexV2::debug("off", 0);
    CorvadexV2::debug("off", 5);
    EXPECT_EQ(1, CorvadexV2::_debugObs.get("page").toNumber());
    EXPECT_EQ(2, CorvadexV2::_debugObs.get("page copy").toNumber());
    EXPECT_EQ(3, CorvadexV2::_debugObs.get("page copy copy").toNumber());
    EXPECT_EQ(5, CorvadexV2::_debugObs.get("off").toNumber()) << "a false value is overwritten";
    EXPECT_FALSE(CorvadexV2::_debugObs.has("off copy"));
}

TEST_F(CorvadexV2Test, StartSwallowsWhatARestartThrows) {
    TempBook book("basic");
    book.storeConfigXml();
    ASSERT_TRUE(startEngine(options(book)));
    hooks.set("loadAssetHook", rt::ValueFunction([](const rt::ValueArray&) -> rt::Value {
                  throw std::runtime_error("host failure");
              }));
    EXPECT_NO_THROW(root->start(options(book)));
    EXPECT_EQ(1u, readyCount());
}

TEST_F(CorvadexV2Test, AnIOSStartLooksClassesUpInTheEngineModulesDomain) {
    TempBook book("basic");
    book.storeConfigXml();
    auto own = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    own->define("DebugPage", [] { return std::make_shared<rt::Sprite>(); });
    root->setModuleDomain(own);
    rt::Value opts = options(book);
    opts.set("mobile", "iOS");
    ASSERT_TRUE(startEngine(opts));
    EXPECT_EQ(own, mg().cxDomain);
    EXPECT_TRUE(mg().getClass("DebugPage"));
    EXPECT_TRUE(mg().getClass("PageBG")) << "the asset library loads into that domain";
    EXPECT_FALSE(mg().param("alwaysSmooth").toBoolean());
}

// The whole engine with its built slide: a book named "PageFlip" still opens, and a page turn
// announces its start, then the page, then the arrival.
TEST_F(CorvadexV2Test, TheRegisteredSlideRunsTheBook) {
    registerEngineClasses();
    TempBook book("basic");
    std::string xml = readFile(book.file("config.xml"));
    xml.replace(xml.find("PageSlide"), 9, "PageFlip");
    book.writeStoredConfig(xml);
    ASSERT_TRUE(startEngine(options(book)));
    EXPECT_TRUE(logged("transition \"PageFlip\" is not built in; using PageSlide"));
    ASSERT_NE(nullptr, std::dynamic_pointer_cast<PageSlide>(mg().controller->transition));
    EXPECT_EQ(1u, root->getDisplayedPages().size());
    EXPECT_EQ(2, root->getDisplayedPages().front()->id);

    const size_t from = journal->size();
    root->nextPage();
    rt::Scheduler::instance().advance(1000);
    std::vector<std::string> events;
    for (const std::string& e : since(from))
        if (e.find('_') != std::string::npos || e == "READY") events.push_back(e);
    EXPECT_EQ((std::vector<std::string>{"TRANSITION_STARTED", "NEW_PAGE 3", "REACHED_TARGET 3"}), events);
    EXPECT_EQ(3, root->currentPage());
}

}  // namespace
}  // namespace engine::test
