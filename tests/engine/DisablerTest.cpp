/*
 * Drives the engine's disabler on a started engine and checks that its own flag, the transition's
 * mouse flag and the manager's "busy" parameter agree after each call. The book's config has to be
 * stored before the engine starts, since the start reads it.
 */
#include "engine/Disabler.h"

#include <gtest/gtest.h>

#include "tests/engine/EngineTestSupport.h"

namespace engine::test {
namespace {

class DisablerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        book.storeConfigXml();
        ASSERT_TRUE(startEngine(options(book)));
    }

    Disabler& disabler() { return *mg().disabler; }
    bool busy() { return mg().param("busy").toBoolean(); }

    TempBook book{"basic"};
};

TEST_F(DisablerTest, AZoomEndsWithNavigationAsItWasAndNotBusy) {
    for (bool navigationOn : {true, false}) {
        SCOPED_TRACE(navigationOn ? "navigation on" : "navigation off");
        // Both starting states are run, because a restore that simply enabled everything would
        // pass for true and fail only for false.
        navigationOn ? disabler().enableNavigation() : disabler().disableNavigation();
        mg().param("busy", false);

        disabler().preserveState();
        disabler().disableInteraction();
        EXPECT_FALSE(disabler().enabled);
        EXPECT_FALSE(transition().mouse);
        EXPECT_TRUE(busy());

        disabler().restoreState();
        EXPECT_EQ(navigationOn, disabler().enabled);
        EXPECT_EQ(navigationOn, transition().mouse);
        EXPECT_FALSE(busy());
    }
}

TEST_F(DisablerTest, EnableInteractionClearsBusyAndTheFlagOutlivesTransitions) {
    disabler().disableInteraction();
    // A newly built fake starts with mouse true, so false after a switch means the disabler's flag
    // was applied to it.
    root->selectTransition("PageSlide");
    EXPECT_FALSE(transition().mouse);
    disabler().enableInteraction();
    EXPECT_TRUE(disabler().enabled);
    EXPECT_TRUE(transition().mouse);
    EXPECT_FALSE(busy());

    disabler().disableNavigation();
    root->start(options(book));
    ASSERT_TRUE(waitForReady());
    EXPECT_FALSE(root->navigationEnabled()) << "a restart keeps the flag";
    EXPECT_FALSE(transition().mouse);
}

}  // namespace
}  // namespace engine::test
