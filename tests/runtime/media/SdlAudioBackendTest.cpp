#include "runtime/media/SdlAudioBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/events/Event.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundChannel.h"
#include "runtime/media/SoundMixer.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/media/MediaTestSupport.h"

namespace rt {
namespace {

// SDL's own audio thread pulls the mix; completions come back as posted work, in real time.
class SdlAudioBackendTest : public test::MediaTest {
protected:
    void SetUp() override {
        test::MediaTest::SetUp();
        // The disk driver writes the output to a file, as fast as it can with no delay.
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    // Plays `ms` of tone to its end; returns the channel (or nullptr when no completion came in time).
    std::shared_ptr<SoundChannel> playToTheEnd(double ms) {
        auto sound = std::make_shared<Sound>(test::tone("sdl" + std::to_string(int(ms)) + ".ogg", "libvorbis", ms));
        EXPECT_TRUE(test::pumpUntil([&] { return sound->loaded(); }));
        auto channel = sound->play();
        bool ended = false;
        channel->addEventListener(SoundChannel::SOUND_COMPLETE, [&](Event&) { ended = true; });
        const bool inTime = test::pumpUntil([&] { return ended; }, 10);
        channel->removeAllEventListeners(SoundChannel::SOUND_COMPLETE);
        return inTime ? channel : nullptr;
    }
};

TEST_F(SdlAudioBackendTest, DiskDriverPlaysASoundToItsEnd) {
    auto backend = std::make_unique<SdlAudioBackend>("disk");
    const SdlAudioBackend* sdl = backend.get();
    std::string error;
    ASSERT_TRUE(SoundMixer::instance().setBackend(std::move(backend), &error)) << error;
    EXPECT_EQ(sdl->driver(), "disk");
    EXPECT_GT(sdl->sampleRate(), 0);
    auto channel = playToTheEnd(600);
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->position(), 600, 5);
    EXPECT_EQ(SoundMixer::instance().channelCount(), 0u);
}

// The dummy driver pulls in real time, so decoders are well ahead and the shorter sound ends first.
// (The disk driver runs as fast as the decoders let it: there the order is theirs.)
TEST_F(SdlAudioBackendTest, TwoChannelsPlayAtOnceAndEachRunsToItsOwnEnd) {
    ASSERT_TRUE(SoundMixer::instance().setBackend(std::make_unique<SdlAudioBackend>("dummy")));
    std::vector<std::string> order;
    std::vector<std::shared_ptr<SoundChannel>> channels;
    for (double ms : {700.0, 200.0}) {
        auto sound = std::make_shared<Sound>(test::tone("order" + std::to_string(int(ms)) + ".wav", "pcm_s16le", ms));
        ASSERT_TRUE(test::pumpUntil([&] { return sound->loaded(); }));
        channels.push_back(sound->play());
        channels.back()->addEventListener(SoundChannel::SOUND_COMPLETE,
                                          [&, ms](Event&) { order.push_back(std::to_string(int(ms))); });
    }
    ASSERT_TRUE(test::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"200", "700"}));
    EXPECT_NEAR(channels[0]->position(), 700, 1);
    EXPECT_NEAR(channels[1]->position(), 200, 1);
}

TEST_F(SdlAudioBackendTest, TheDefaultDriverAlwaysOpensSomething) {
    auto backend = std::make_unique<SdlAudioBackend>();
    const SdlAudioBackend* sdl = backend.get();
    std::string error;
    ASSERT_TRUE(SoundMixer::instance().setBackend(std::move(backend), &error)) << error;
    EXPECT_FALSE(sdl->driver().empty());  // the sound card's driver, or "dummy" on a machine without one
}

TEST_F(SdlAudioBackendTest, AnUnknownDriverFallsBackToTheNullDevice) {
    std::string error;
    EXPECT_FALSE(SoundMixer::instance().setBackend(std::make_unique<SdlAudioBackend>("no-such-driver"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&SoundMixer::instance().backend()), nullptr);
}

}  // namespace
}  // namespace rt
