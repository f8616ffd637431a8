/*
 * Sends dynamic events through a real dispatcher and reads them back in a typed listener, so the
 * payload is checked as a listener receives it. Further tests pin down that both library families
 * name one event class, that a clone keeps type and payload, and that fields stored by name on a
 * loader, a sprite and a sound are undefined until written.
 */
#include "library/Zentrik/Abstract/DynamicEvent.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "library/Ostreva/Abstract/DynamicEvent.h"
#include "library/Zentrik/Abstract/DynamicLoader.h"
#include "library/Zentrik/Abstract/DynamicSound.h"
#include "library/Zentrik/Abstract/DynamicSprite.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/display/Sprite.h"

namespace {

using zentrik::DynamicEvent;

TEST(DynamicEventTest, BothFamiliesShareTheOneClass) {
    static_assert(std::is_same_v<ostreva::DynamicEvent, zentrik::DynamicEvent>);
}

TEST(DynamicEventTest, PayloadArrivesUnchanged) {
    rt::EventDispatcher dispatcher;
    std::vector<rt::Value> heard;
    dispatcher.on<DynamicEvent>("NEW_PAGE", [&](DynamicEvent& e) { heard.push_back(e.param); });

    // Held in a variable so that the expectation below compares with the very list that was sent.
    // The loop also sends 0 and an empty string, which must not turn into undefined as a missing
    // payload does.
    const rt::Value spread = rt::ValueArray{3, 4};
    for (const rt::Value& payload : {rt::Value(0), rt::Value(""), spread}) dispatcher.dispatchEvent(DynamicEvent("NEW_PAGE", payload));
    dispatcher.dispatchEvent(DynamicEvent("NEW_PAGE"));

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_TRUE(heard[0].strictEquals(0));
    EXPECT_TRUE(heard[1].strictEquals(""));
    EXPECT_TRUE(heard[2].strictEquals(spread)) << "the same list, not a copy";
    EXPECT_TRUE(heard[3].isUndefined());
}

TEST(DynamicEventTest, NeitherBubblesNorCancelsAndClonesItsPayload) {
    DynamicEvent event("thumbClicked", "cell");
    EXPECT_FALSE(event.bubbles());
    EXPECT_FALSE(event.cancelable());
    auto copy = event.clone();
    // A clone sliced to the base class would make this cast null, and the payload would be lost.
    auto* typed = dynamic_cast<DynamicEvent*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), "thumbClicked");
    EXPECT_EQ(typed->param.toString(), "cell");
}

TEST(DynamicEventTest, NamedPropertiesReadAsAbsentUntilWritten) {
    zentrik::DynamicLoader loader;
    zentrik::DynamicSprite sprite;
    zentrik::DynamicSound sound;
    EXPECT_TRUE(loader.field("id").isUndefined());
    EXPECT_TRUE(sound.field("data").isUndefined());
    EXPECT_FALSE(sound.hasField("data"));
    sound.setField("data", 0);
    EXPECT_TRUE(sound.field("data").strictEquals(0));
    EXPECT_FALSE(sprite.hasField("bg"));
    loader.setField("id", 12);
    auto bg = std::make_shared<rt::Sprite>();
    sprite.setField("bg", rt::Value(std::static_pointer_cast<rt::DisplayObject>(bg)));
    EXPECT_EQ(loader.field("id").toNumber(), 12);
    EXPECT_EQ(sprite.field("bg").displayObject(), bg);
}

}  // namespace
