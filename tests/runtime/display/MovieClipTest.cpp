/*
 * Drives MovieClip timelines by hand: clips are built from a Timeline of frames, labels and child
 * spans, and time moves only when a test advances the shared Scheduler. A new clip stands on frame
 * 1 with that frame's children already in place, but its frame 1 script waits for the first
 * scheduler frame. Gotos, by contrast, take effect inside the call, scripts and children included.
 * The tests cover playing and looping, labels and jumps, the order and nesting of frame scripts,
 * and the lifetime, stacking and keyframes of timeline children.
 */
#include "runtime/display/MovieClip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/values/Errors.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "tests/runtime/TestShapes.h"

namespace rt {
namespace {

class MovieClipTest : public ::testing::Test {
protected:
    // The Scheduler is a single instance shared by the whole process, so each test starts by
    // resetting it; otherwise the clock of an earlier test would shift the frame counts.
    void SetUp() override { Scheduler::instance().reset(); }  // 30 fps

    // A hair past n frame periods, so that rounding of the clock never loses a frame.
    static void frames(int n) { Scheduler::instance().advance(n * 1000.0 / 30 + 0.01); }

    // A child entry whose factory records every instance it makes.
    TimelineChild child(const std::string& name, int depth, int first, int last) {
        // The factory runs later, whenever the clip needs an instance, so it holds the name by
        // value and reaches the fixture through this; the entry must not be used after the fixture
        // is gone. The object is returned unnamed, yet tests find it by name, so the clip has to
        // name it from the entry.
        return {[this, name] {
                    auto o = test::container();
                    made.push_back(name);
                    return o;
                },
                name, depth, first, last};
    }

    // Joins the names in child order, bottom to top, for example "bg,dot,star".
    static std::string childNames(const DisplayObjectContainer& c) {
        std::string s;
        for (const auto& o : c.children()) s += (s.empty() ? "" : ",") + o->name();
        return s;
    }

    // Names in order of creation. A name appearing twice means that the child was made anew
    // instead of being kept.
    std::vector<std::string> made;
};

// ---------------------------------------------------------------- playing

struct StepCase {
    int totalFrames;
    double ms;
    bool onStage;
    int expectedFrame;
};

// MovieClipTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MovieClipStepTest : public MovieClipTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MovieClipStepTest, AdvancesOneFramePerStageFrameAndLoops) {
    const StepCase& c = GetParam();
    auto stage = Stage::create();
    auto clip = MovieClip::create(Timeline{c.totalFrames});
    if (c.onStage) stage->addChild(clip);
    EXPECT_TRUE(clip->isPlaying());
    // One call covers the whole span, so the scheduler must deliver each frame that fell due
    // within it. A frame due exactly at the end counts: three periods of 33.3 ms make 100 ms,
    // which gives frame 4.
    Scheduler::instance().advance(c.ms);
    EXPECT_EQ(clip->currentFrame(), c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieClipStepTest,
                         ::testing::Values(StepCase{40, 1000, true, 31},   // 30 frames in a second
                                           StepCase{40, 1000, false, 31},  // off stage too
                                           StepCase{40, 99, true, 3},      // the third frame is due at 100 ms
                                           StepCase{40, 100, true, 4},     //
                                           StepCase{10, 300, true, 10},    // 9 frames: the last
                                           StepCase{10, 1000, true, 1}));  // 30 frames: three loops

TEST_F(MovieClipTest, ClipWithoutTimelineHasOneFrameAndStaysStopped) {
    auto clip = MovieClip::create();
    EXPECT_EQ(clip->totalFrames(), 1);
    EXPECT_FALSE(clip->isPlaying());
    // With a single frame there is nowhere to go, so playing must leave the clip on frame 1.
    clip->play();
    frames(3);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(clip->currentLabel(), "");
    EXPECT_TRUE(clip->currentLabels().empty());
}

TEST_F(MovieClipTest, ClipNobodyHoldsIsFreedAndNoLongerVisited) {
    auto clip = MovieClip::create(Timeline{5});
    std::weak_ptr<MovieClip> weak = clip;
    clip.reset();
    // Expiring at once proves that the scheduler's side holds no owning reference to a playing
    // clip.
    EXPECT_TRUE(weak.expired());
    frames(3);  // would touch freed memory if the list kept it
}

TEST_F(MovieClipTest, ClipThatDropsItsLastHolderInAScriptFinishesItsFrame) {
    std::shared_ptr<MovieClip> holder = MovieClip::create(Timeline{3});
    std::weak_ptr<MovieClip> weak = holder;
    int ran = 0;
    holder->addFrameScript(2, [&] {
        // This drops the last outside reference while the clip is still running this very script.
        // The clip has to stay alive until its frame is finished and be freed afterwards, which
        // the weak pointer confirms.
        holder.reset();
        ++ran;
    });
    frames(2);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(weak.expired());
}

// ---------------------------------------------------------------- labels and gotos

struct LabelCase {
    // label is the most recent label at or before the frame; frameLabel is set only when a label
    // sits on that exact frame. On frame 5, with labels at 3 and 8, they are "loop" and "".
    int frame;
    const char* label;
    const char* frameLabel;
};

class MovieClipLabelTest : public MovieClipTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(MovieClipLabelTest, CurrentLabelIsTheLatestCurrentFrameLabelOnlyThisFrames) {
    auto clip = MovieClip::create(Timeline{10, {{"loop", 3}, {"end", 8}}});
    clip->gotoAndStop(GetParam().frame);
    EXPECT_EQ(clip->currentLabel(), GetParam().label);
    EXPECT_EQ(clip->currentFrameLabel(), GetParam().frameLabel);
}

INSTANTIATE_TEST_SUITE_P(Frames, MovieClipLabelTest,
                         ::testing::Values(LabelCase{1, "", ""}, LabelCase{3, "loop", "loop"}, LabelCase{5, "loop", ""},
                                           LabelCase{8, "end", "end"}, LabelCase{10, "end", ""}));

TEST_F(MovieClipTest, GotoByLabelOrNumberStopsOrPlaysThere) {
    auto clip = MovieClip::create(Timeline{10, {{"loop", 3}, {"end", 8}}});
    EXPECT_EQ(clip->currentLabels(), (std::vector<FrameLabel>{{"loop", 3}, {"end", 8}}));
    clip->gotoAndStop("end");
    EXPECT_EQ(clip->currentFrame(), 8);
    EXPECT_FALSE(clip->isPlaying());
    // Time passes so that a clip that had merely jumped without stopping would be caught.
    frames(2);
    EXPECT_EQ(clip->currentFrame(), 8);

    clip->gotoAndPlay("loop");
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_TRUE(clip->isPlaying());
    frames(2);
    EXPECT_EQ(clip->currentFrame(), 5);

    clip->gotoAndStop(6);
    EXPECT_EQ(clip->currentFrame(), 6);
    clip->gotoAndPlay(9);
    frames(2);
    EXPECT_EQ(clip->currentFrame(), 1);  // 10, then round to 1
}

TEST_F(MovieClipTest, FrameNumbersOutOfRangeAreClampedUnknownLabelsThrow) {
    auto clip = MovieClip::create(Timeline{10, {{"loop", 3}}});
    clip->gotoAndStop(99);
    EXPECT_EQ(clip->currentFrame(), 10);
    clip->gotoAndStop(0);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->gotoAndStop(-4);
    EXPECT_EQ(clip->currentFrame(), 1);
    // Puts the clip into a known state, playing on frame 4, so the checks after the throws show
    // that a failed goto changes neither the frame nor the playing state.
    clip->gotoAndPlay(4);
    EXPECT_THROW(clip->gotoAndStop("nowhere"), ArgumentError);
    EXPECT_THROW(clip->gotoAndPlay("Loop"), ArgumentError);  // labels match exactly
    EXPECT_EQ(clip->currentFrame(), 4);
    EXPECT_TRUE(clip->isPlaying());
}

struct StepByOneCase {
    int from;
    bool forward;
    int expected;
};

class MovieClipStepByOneTest : public MovieClipTest, public ::testing::WithParamInterface<StepByOneCase> {};

TEST_P(MovieClipStepByOneTest, NextAndPrevFrameMoveOneAndStopAtTheEnds) {
    auto clip = MovieClip::create(Timeline{5});
    // The clip is started first, so that the later check proves that nextFrame and prevFrame stop
    // it, even at the ends, where the frame does not change.
    clip->gotoAndPlay(GetParam().from);
    GetParam().forward ? clip->nextFrame() : clip->prevFrame();
    EXPECT_EQ(clip->currentFrame(), GetParam().expected);
    EXPECT_FALSE(clip->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieClipStepByOneTest,
                         ::testing::Values(StepByOneCase{2, true, 3}, StepByOneCase{5, true, 5},
                                           StepByOneCase{3, false, 2}, StepByOneCase{1, false, 1}));

// ---------------------------------------------------------------- frame scripts

TEST_F(MovieClipTest, FrameScriptsRunInFrameOrderAndSynchronouslyInsideGotos) {
    std::vector<int> log;
    auto clip = MovieClip::create(Timeline{3});
    // f is captured by value because the loop variable is gone by the time the scripts run.
    for (int f = 1; f <= 3; ++f) clip->addFrameScript(f, [&log, f] { log.push_back(f); });
    frames(1);  // frame 1's script waited for the clip's first frame; then frame 2
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // Frame 3 runs, then the loop back to frame 1 enters it again and runs its script a second
    // time.
    frames(2);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 1}));

    log.clear();
    clip->gotoAndStop(3);
    EXPECT_EQ(log, std::vector<int>{3});
    clip->gotoAndStop(3);  // the frame it is on: nothing is entered
    clip->gotoAndPlay(2);
    // No time has passed since the log was cleared, so both entries come from the gotos
    // themselves.
    EXPECT_EQ(log, (std::vector<int>{3, 2}));
}

TEST_F(MovieClipTest, ScriptOfAOneFrameClipRunsOnceAtItsFirstFrame) {
    auto clip = MovieClip::create();
    int runs = 0;
    clip->addFrameScript(1, [&] { ++runs; });
    // The clip is not playing, yet its script still gets its first frame. The other four frames
    // enter nothing, so it does not run again.
    frames(5);
    EXPECT_EQ(runs, 1);
}

TEST_F(MovieClipTest, StopInsideAFrameScriptHoldsThatFrame) {
    auto clip = MovieClip::create(Timeline{6});
    // Capturing the clip by reference matters: the clip owns its scripts, so a captured shared_ptr
    // would form a cycle and keep it alive forever.
    clip->addFrameScript(3, [&] { clip->stop(); });
    frames(10);
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_FALSE(clip->isPlaying());
    clip->play();
    frames(1);
    EXPECT_EQ(clip->currentFrame(), 4);
}

TEST_F(MovieClipTest, StopInTheFirstFramesScriptKeepsTheClipOnFrameOne) {
    auto clip = MovieClip::create(Timeline{6});
    clip->addFrameScript(1, [&] { clip->stop(); });
    // The waiting script runs before the clip would move on to frame 2, so stopping there cancels
    // that move too.
    frames(4);
    EXPECT_EQ(clip->currentFrame(), 1);
}

TEST_F(MovieClipTest, FirstFramesScriptThatJumpsChoosesTheFrameShown) {
    auto clip = MovieClip::create(Timeline{6});
    clip->addFrameScript(1, [&] { clip->gotoAndPlay(4); });
    // The jump replaces this frame's ordinary step: the clip shows 4 and does not run on to 5
    // until the next frame.
    frames(1);
    EXPECT_EQ(clip->currentFrame(), 4);
    frames(1);
    EXPECT_EQ(clip->currentFrame(), 5);
}

TEST_F(MovieClipTest, GotoInsideAScriptEntersAtOnceAndRunsItsScriptAfterwards) {
    std::vector<std::string> log;
    auto clip = MovieClip::create(Timeline{5});
    clip->addFrameScript(2, [&] {
        log.push_back("2 begins");
        // The inner goto changes the current frame at once, but frame 4's script waits until this
        // one returns. The outer goto asked for playing; the inner one came later, so the clip
        // ends up stopped.
        clip->gotoAndStop(4);
        log.push_back("2 ends on " + std::to_string(clip->currentFrame()));
    });
    clip->addFrameScript(4, [&] { log.push_back("4"); });
    clip->gotoAndPlay(2);
    EXPECT_EQ(log, (std::vector<std::string>{"2 begins", "2 ends on 4", "4"}));
    EXPECT_FALSE(clip->isPlaying());
}

TEST_F(MovieClipTest, ScriptsThatJumpBackAndForthEnd) {
    auto clip = MovieClip::create(Timeline{3});
    int runs1 = 0, runs2 = 0;
    clip->addFrameScript(1, [&] {
        ++runs1;
        clip->gotoAndPlay(2);
    });
    clip->addFrameScript(2, [&] {
        ++runs2;
        clip->gotoAndPlay(1);
    });
    // The chain goes: enter 2 and run its script, which jumps to 1; run that script, which jumps
    // to 2. Frame 2's script has already run in this chain, so it is skipped, and the endless
    // exchange ends there.
    clip->gotoAndStop(2);
    EXPECT_EQ(runs2, 1);
    EXPECT_EQ(runs1, 1);
    EXPECT_EQ(clip->currentFrame(), 2);  // frame 1's goto entered 2; its script had run in this chain
    frames(1);  // the next frame plays on as usual
    EXPECT_EQ(clip->currentFrame(), 3);
}

TEST_F(MovieClipTest, ScriptSeesItsFramesChildrenInPlace) {
    Timeline t{4};
    t.children = {child("star", 1, 2, 3)};
    auto clip = MovieClip::create(t);
    std::vector<bool> starThere;
    for (int f = 1; f <= 4; ++f) clip->addFrameScript(f, [&] { starThere.push_back(clip->getChildByName("star") != nullptr); });
    // No scheduler frame passes, so frame 1's script is still waiting and the log holds frames 2
    // to 4 only.
    for (int f = 2; f <= 4; ++f) clip->gotoAndStop(f);
    EXPECT_EQ(starThere, (std::vector<bool>{true, true, false}));
}

// ---------------------------------------------------------------- timeline children

TEST_F(MovieClipTest, ChildrenEnterAndLeaveWithTheirSpansInDepthOrderAndKeepIdentity) {
    Timeline t{8};
    // The arguments after the name are depth, first frame and last frame. The list is deliberately
    // not in depth order, so the expected stacking can come only from the depths.
    t.children = {child("bg", 0, 1, 8), child("star", 2, 3, 5), child("dot", 1, 4, 6)};
    auto clip = MovieClip::create(t);
    clip->stop();
    auto bg = clip->getChildByName("bg");
    EXPECT_EQ(childNames(*clip), "bg");

    // Indexed by frame number minus one; the first entry is for frame 1, which was checked above.
    std::vector<std::string> expected = {"bg", "bg", "bg,star", "bg,dot,star", "bg,dot,star", "bg,dot", "bg", "bg"};
    std::shared_ptr<DisplayObject> star;
    for (int f = 2; f <= 8; ++f) {
        clip->nextFrame();
        EXPECT_EQ(childNames(*clip), expected[static_cast<size_t>(f - 1)]) << "frame " << f;
        EXPECT_EQ(clip->getChildByName("bg"), bg);
        if (f == 3) star = clip->getChildByName("star");
        if (f >= 3 && f <= 5) {
            EXPECT_EQ(clip->getChildByName("star"), star) << "frame " << f;
        }
    }
    // The test's own pointer keeps the removed star alive, which makes it possible to compare it
    // with its successor below.
    EXPECT_EQ(star->parent(), nullptr);
    EXPECT_EQ(made, (std::vector<std::string>{"bg", "star", "dot"}));

    clip->gotoAndStop(4);  // both enter again as new instances
    EXPECT_NE(clip->getChildByName("star"), star);
    // The jump from 8 to 4 brings in two children at once, and they are made in depth order: dot
    // at 1 before star at 2, although the list has star first.
    EXPECT_EQ(made, (std::vector<std::string>{"bg", "star", "dot", "dot", "star"}));
    EXPECT_EQ(childNames(*clip), "bg,dot,star");
}

TEST_F(MovieClipTest, ChildKeepsItsStateAcrossFramesAndLoops) {
    Timeline t{3};
    t.children = {child("bg", 0, 1, 3)};
    auto clip = MovieClip::create(t);
    auto bg = clip->getChildByName("bg");
    bg->setX(42);
    // Seven steps from frame 1 of 3 wrap twice and end on frame 2. The child spans all three
    // frames, so neither wrap may replace it or reset its x.
    frames(7);  // two loops and a bit
    EXPECT_EQ(clip->getChildByName("bg"), bg);
    EXPECT_EQ(bg->x(), 42);
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(MovieClipTest, TimelineChildrenGoBelowLaterDepthsButCodeChildrenStayOnTop) {
    Timeline t{3};
    t.children = {child("front", 5, 1, 3), child("back", 0, 2, 3)};
    auto clip = MovieClip::create(t);
    clip->stop();
    auto extra = test::container();
    extra->setName("extra");
    clip->addChild(extra);
    clip->nextFrame();
    // "back" arrives last but has depth 0, so it is inserted below "front". The child added by
    // code keeps its place above both.
    EXPECT_EQ(childNames(*clip), "back,front,extra");
}

TEST_F(MovieClipTest, KeyframesPlaceTheChildWhenTheyBegin) {
    Timeline t{6};
    TimelineChild star = child("star", 0, 1, 6);
    // Each keyframe gives its starting frame, a matrix ending in the x and y offsets, and an
    // optional alpha. Without an alpha the child keeps the one it has.
    star.keyframes = {{2, Matrix(1, 0, 0, 1, 10, 0), 0.5}, {4, Matrix(2, 0, 0, 2, 50, 5), std::nullopt}};
    t.children = {star};
    auto clip = MovieClip::create(t);
    clip->stop();
    auto o = clip->getChildByName("star");
    EXPECT_EQ(o->x(), 0);  // no keyframe before frame 2

    clip->nextFrame();
    EXPECT_EQ(o->x(), 10);
    EXPECT_EQ(o->alpha(), 0.5);
    o->setX(20);  // code moves it between keyframes
    // Frame 3 begins no keyframe, so the position set by code must survive this step.
    clip->nextFrame();
    EXPECT_EQ(o->x(), 20);
    clip->nextFrame();
    EXPECT_EQ(o->x(), 50);
    EXPECT_EQ(o->scaleX(), 2);
    EXPECT_EQ(o->alpha(), 0.5);  // unset in this keyframe

    // Going back from frame 4 crosses into an earlier keyframe's stretch, so that keyframe is
    // applied again: x returns to 10, not to the 20 set by code.
    clip->gotoAndStop(3);  // back into the first keyframe's stretch
    EXPECT_EQ(o->x(), 10);
    EXPECT_EQ(o->scaleX(), 1);
}

TEST_F(MovieClipTest, ChildMadeOnEntryMidSpanTakesTheKeyframeInForce) {
    Timeline t{6};
    TimelineChild star = child("star", 0, 3, 6);
    star.keyframes = {{3, Matrix(1, 0, 0, 1, 10, 0)}, {5, Matrix(1, 0, 0, 1, 70, 0)}};
    t.children = {star};
    auto clip = MovieClip::create(t);
    // The jump skips frames 3 to 5, so the new child must look up the latest keyframe begun by
    // frame 6, the one at 5, instead of starting from its first.
    clip->gotoAndStop(6);
    EXPECT_EQ(clip->getChildByName("star")->x(), 70);
}

}  // namespace
}  // namespace rt
