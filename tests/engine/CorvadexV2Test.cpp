/*
 * Checks the engine's root object: how it is made from its module, its debug store, failures
 * during a restart, class lookup on iOS and page turns with the real transitions. The first test
 * loads the module directly through ModuleLoader, while the later engine tests start a temporary
 * book through the shared fixture. The root's instance pointer and debug store are static, so they
 * outlast a single object and the tests have to mind what they hold.
 */
#include "engine/control/CorvadexV2.h"

#include <gtest/gtest.h>

#include "engine/control/Controller.h"
#include "engine/transitions/PageSlide.h"
#include "runtime/modules/ModuleLoader.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

using CorvadexV2Test = EngineTest;

TEST_F(CorvadexV2Test, TheEngineModuleRootIsMadeByItsCodeEntry) {
    registerEngineClasses();
    registerEngineClasses();  // harmless twice
    // A domain of its own below the system one, so what the module defines is kept apart from
    // other tests.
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
    // Both owners must let go, the load result and the local pointer, before the root is destroyed
    // and the static pointer becomes null.
    result.root.reset();
    engineRoot.reset();
    EXPECT_EQ(nullptr, CorvadexV2::corvadexV2) << "no dangling instance";
}

TEST_F(CorvadexV2Test, DebugAddsACopyForEachRepeatedName) {
    // The store is static and may hold names from earlier calls, so it is replaced with an empty
    // one first.
    CorvadexV2::_debugObs = rt::Value::object();
    CorvadexV2::debug("page", 1);
    CorvadexV2::debug("page", 2);
    CorvadexV2::debug("page", 3);
    CorvadexV2::debug("off", 0);
    CorvadexV2::debug("off", 5);
    EXPECT_EQ(1, CorvadexV2::_debugObs.get("page").toNumber());
    EXPECT_EQ(2, CorvadexV2::_debugObs.get("page copy").toNumber());
    // The suffix is added until a free name is found: page and page copy are taken, so the third
    // value lands here.
    EXPECT_EQ(3, CorvadexV2::_debugObs.get("page copy copy").toNumber());
    EXPECT_EQ(5, CorvadexV2::_debugObs.get("off").toNumber()) << "a false value is overwritten";
    EXPECT_FALSE(CorvadexV2::_debugObs.has("off copy"));
}

TEST_F(CorvadexV2Test, StartSwallowsWhatARestartThrows) {
    TempBook book("basic");
    book.storeConfigXml();
    ASSERT_TRUE(startEngine(options(book)));
    // Installed after the first start has succeeded, so only the restart meets the exception. The
    // ready count staying at 1 shows that this restart never finished.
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
    // DebugPage is defined in this domain alone, so finding it through the manager proves which
    // domain is searched.
    own->define("DebugPage", [] { return std::make_shared<rt::Sprite>(); });
    // Has to be set before the start, which picks the domain for class lookup.
    root->setModuleDomain(own);
    rt::Value opts = options(book);
    opts.set("mobile", "iOS");
    ASSERT_TRUE(startEngine(opts));
    EXPECT_EQ(own, mg().cxDomain);
    EXPECT_TRUE(mg().getClass("DebugPage"));
    EXPECT_TRUE(mg().getClass("PageBG")) << "the asset library loads into that domain";
    EXPECT_FALSE(mg().param("alwaysSmooth").toBoolean());
}

// The whole engine with its built transitions: the book opens on the one its config names, and a
// page turn announces its start, then the page or spread and the arrival (the slide announces the
// page first, the curl the arrival).
TEST_F(CorvadexV2Test, TheRegisteredTransitionsRunTheBook) {
    struct Case {
        const char* transition;
        std::vector<std::string> turn;
        std::vector<int> displayed;
    };
    const Case cases[] = {
        {"PageSlide", {"TRANSITION_STARTED", "NEW_PAGE 3", "REACHED_TARGET 3"}, {2}},
        {"PageFlip", {"TRANSITION_STARTED", "REACHED_TARGET 3,4", "NEW_PAGE 3,4"}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transition);
        // Gives each transition a fresh engine and empty records. The classes are registered after
        // that, so the names lead to the built transitions in this run.
        TearDown();
        SetUp();
        registerEngineClasses();
        TempBook book("basic");
        std::string xml = readFile(book.file("config.xml"));
        // The 9 is the length of PageSlide. The name must occur in the file, since replace throws
        // when find returns npos.
        xml.replace(xml.find("PageSlide"), 9, c.transition);
        book.writeStoredConfig(xml);
        ASSERT_TRUE(startEngine(options(book)));
        EXPECT_FALSE(logged("is not built in"));
        ASSERT_TRUE(mg().controller->transition);
        EXPECT_TRUE(Transition::create(c.transition));
        std::vector<int> displayed;
        for (const auto& page : root->getDisplayedPages()) displayed.push_back(page->id);
        EXPECT_EQ(c.displayed, displayed);

        const size_t from = journal->size();
        root->nextPage();
        // Runs the clock far enough for the page turn to finish, so the arrival is recorded too.
        rt::Scheduler::instance().advance(1000);
        std::vector<std::string> events;
        // Keeps only the announcements, whose names contain an underscore, plus READY. A second
        // READY during the turn would therefore fail the comparison.
        for (const std::string& e : since(from))
            if (e.find('_') != std::string::npos || e == "READY") events.push_back(e);
        EXPECT_EQ(c.turn, events);
        // The slide goes from page 2 to 3 and the curl from the spread 1,2 to 3,4. Both end on 3,
        // the first page of what is shown.
        EXPECT_EQ(3, root->currentPage());
    }
}

}  // namespace
}  // namespace engine::test
