/*
 * Exercises the registry that maps names to transition factories: a name is defined, looked up,
 * created from twice, then removed again.
 */
#include "engine/transitions/Transition.h"

#include <gtest/gtest.h>

#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

TEST(Transition, MakesTransitionsByName) {
    int made = 0;
    // The counter is captured by reference, so the factory must not be called once this test has
    // ended.
    Transition::define("TestCurl", [&] {
        ++made;
        return std::make_shared<FakeTransition>();
    });
    EXPECT_TRUE(Transition::has("TestCurl"));
    auto a = Transition::create("TestCurl");
    auto b = Transition::create("TestCurl");
    EXPECT_NE(nullptr, a);
    EXPECT_NE(a, b) << "a new transition each time";
    EXPECT_EQ(2, made);
    EXPECT_NE(std::find(Transition::names().begin(), Transition::names().end(), "TestCurl"), Transition::names().end());
    // Defining a name with an empty factory removes it.
    Transition::define("TestCurl", {});
    EXPECT_FALSE(Transition::has("TestCurl"));
    EXPECT_EQ(nullptr, Transition::create("TestCurl"));
    EXPECT_EQ(nullptr, Transition::create(""));
}

}  // namespace
}  // namespace engine::test
