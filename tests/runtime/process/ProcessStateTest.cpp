#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/display/MovieClip.h"
#include "runtime/process/ProcessState.h"

namespace rt {
namespace {

std::vector<std::string>* ended = nullptr;

// A part that notes when it ends; N tells the types apart.
template <int N>
struct Noted {
    ~Noted() { ended->push_back(std::to_string(N)); }
};

using Pool = Noted<1>;
using Old = Noted<2>;
using Young = Noted<3>;
using Clips = Noted<4>;

TEST(ProcessState, PartsEndWorkersFirstThenOwnersNewestFirstThenRegistriesWhateverTheOrderTheyWereMadeIn) {
    std::vector<std::string> log;
    ended = &log;
    {
        ProcessState state;
        state.get<Clips>(ProcessState::Role::Registry);
        state.get<Old>();
        state.get<Pool>(ProcessState::Role::Workers);
        state.get<Young>();
        EXPECT_EQ(&state.get<Old>(), state.find<Old>()) << "one of each";
        state.end();
        EXPECT_EQ((std::vector<std::string>{"1", "3", "2", "4"}), log);
        EXPECT_EQ(nullptr, state.find<Old>()) << "an ended part is not found";
        log.clear();
    }
    EXPECT_TRUE(log.empty()) << "nothing ends twice";
    ended = nullptr;
}

// An owner whose end asks for a part that has already ended: it is made again and ends in the same pass.
struct LateAsker {
    ProcessState* state = nullptr;
    ~LateAsker() {
        if (state) state->get<Noted<5>>();
    }
};

TEST(ProcessState, APartAskedForWhileThePartsEndEndsInTheSamePass) {
    std::vector<std::string> log;
    ended = &log;
    ProcessState state;
    state.get<LateAsker>().state = &state;
    state.get<Noted<5>>();  // newer, so it ends first
    state.end();
    EXPECT_EQ((std::vector<std::string>{"5", "5"}), log);
    EXPECT_EQ(nullptr, state.find<Noted<5>>());
    ended = nullptr;
}

// What the reader did when it quit in the middle of loading a page: a process-wide owner made before
// any clip played holds a playing clip, which leaves the playing clips' registry when the owner ends
// at exit. The sanitizer sweep sees a use after free if the registry ends first.
struct ClipHolder {
    std::shared_ptr<MovieClip> clip;
};

TEST(ProcessStateDeathTest, AnOwnerMadeBeforeTheClipRegistryReleasesItsPlayingClipAtExit) {
    EXPECT_EXIT(
        {
            auto& holder = ProcessState::instance().get<ClipHolder>();
            holder.clip = MovieClip::create(Timeline{3});
            holder.clip->play();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rt
