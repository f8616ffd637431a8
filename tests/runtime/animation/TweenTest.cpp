/*
 * Drives tweens by advancing the scheduler by hand, so that expected values follow from the
 * elapsed time at 30 frames a second. A typical test creates a tween, advances some milliseconds
 * and reads the target's numbers or counts callbacks. The scheduler and the set of running tweens
 * are shared by the whole process, so the fixture clears both before and after each test. The
 * first tests animate plain number fields; the last ones animate display objects, including their
 * tint and filters.
 */
#include "runtime/animation/Tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/display/DisplayObject.h"
#include "runtime/values/Errors.h"
#include "runtime/values/NumberFields.h"
#include "runtime/time/Scheduler.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/GlowFilter.h"

namespace rt {
namespace {

// Keeps mid-values simple: start plus change times the elapsed share of the duration. Tweens that
// give no ease use quad-out.
const Easing kLinear(Easing::Family::Linear, Easing::Mode::In);

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.reset();
        // Messages the scheduler logs end up in errors, where a test can check both their text and
        // their absence.
        s.setErrorLog([this](const std::string& m) { errors.push_back(m); });
        Tween::killAll();
        // A field has to be defined before a tween can animate it, since unknown names are
        // skipped.
        fields->define("x", 0);
        fields->define("y", 0);
    }
    void TearDown() override {
        Tween::killAll();
        s.reset();
    }

    Scheduler& s = Scheduler::instance();
    std::shared_ptr<NumberFields> fields = std::make_shared<NumberFields>();
    std::vector<std::string> errors;
};

TEST_F(TweenTest, ValueFollowsTheEaseFromStartToEnd) {
    struct Case {
        Easing ease;
        double mid;
    };
    // Halfway, quad-out gives 100 * (1 - 0.5^2) = 75 and quad-in gives 100 * 0.5^2 = 25.
    for (const Case& c : {Case{kLinear, 50}, Case{Easing(), 75}, Case{*Easing::byName("Quad.easeIn"), 25}}) {
        // The previous round left x at 100, so it has to go back to 0 for the same expectations to
        // hold.
        fields->define("x", 0);
        auto t = Tween::to(fields, 1, {.values = {{"x", 100}}, .ease = c.ease});
        EXPECT_EQ(fields->get("x"), 0);  // nothing moves before the first frame
        s.advance(500);                  // frame 15 falls at exactly 500 ms
        EXPECT_DOUBLE_EQ(fields->get("x"), c.mid);
        EXPECT_TRUE(t->isActive());
        s.advance(500);
        EXPECT_EQ(fields->get("x"), 100);
        EXPECT_FALSE(t->isActive());
    }
}

TEST_F(TweenTest, UpdatesOncePerFrameAndCompletesOnceWithTheExactEndValue) {
    fields->define("x", 0.2);  // 0.2 + (0.9 - 0.2) is not 0.9 in doubles
    int updates = 0, completes = 0;
    double atComplete = 0;
    Tween::to(fields, 1, {.values = {{"x", 0.9}},
                          .onUpdate = [&] { ++updates; },
                          .onComplete = [&] {
                              ++completes;
                              // Reading x inside the callback shows that the end value is already
                              // written when onComplete runs.
                              atComplete = fields->get("x");
                          }});
    // Twice the duration: the 30 updates of the first second must not be followed by more, nor by
    // a second completion.
    s.advance(2000);
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(atComplete, 0.9);
}

TEST_F(TweenTest, DelayWaitsAndReadsStartValuesWhenItStarts) {
    int starts = 0;
    Tween::to(fields, 1, {.values = {{"x", 100}}, .ease = kLinear, .delay = 0.5, .onStart = [&] { ++starts; }});
    s.advance(250);
    EXPECT_EQ(fields->get("x"), 0);
    fields->setNumberProperty("x", 20);  // before the start: this is where it starts from
    s.advance(250);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(fields->get("x"), 20);  // started at 500: progress 0
    s.advance(500);
    // The duration counts from the start at 500 ms, not from the call, so 1000 ms is halfway: 20 +
    // (100 - 20) * 0.5 = 60.
    EXPECT_DOUBLE_EQ(fields->get("x"), 60);
    s.advance(500);
    EXPECT_EQ(fields->get("x"), 100);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, ZeroDurationFinishesAtTheNextFrame) {
    int completes = 0;
    auto t = Tween::to(fields, 0, {.values = {{"x", 7}}, .onComplete = [&] { ++completes; }});
    // Frames are about 33.3 ms apart, so 30 ms holds none and 34 ms reaches the first. Even a
    // tween without duration writes nothing until then.
    s.advance(30);
    EXPECT_EQ(fields->get("x"), 0);
    s.advance(4);
    EXPECT_EQ(fields->get("x"), 7);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(Tween::isTweening(fields.get()));
}

TEST_F(TweenTest, FromStartsAtTheGivenValuesAndEndsAtThePresentOnes) {
    fields->define("x", 100);
    // The present 100 becomes the end value and the given 0 is written during the call, whereas
    // Tween::to leaves the target alone until a frame.
    Tween::from(fields, 1, {.values = {{"x", 0}}, .ease = kLinear});
    EXPECT_EQ(fields->get("x"), 0);  // shown at once
    s.advance(500);
    EXPECT_DOUBLE_EQ(fields->get("x"), 50);
    s.advance(500);
    EXPECT_EQ(fields->get("x"), 100);
}

TEST_F(TweenTest, AutoOverwriteTakesOnlyTheAnimatedProperties) {
    int aCompletes = 0;
    auto a = Tween::to(fields, 1, {.values = {{"x", 100}, {"y", 100}}, .ease = kLinear,
                                   .onComplete = [&] { ++aCompletes; }});
    s.advance(500);
    // Takes x away from a, which keeps running on y: after 700 of its 1000 ms y is 70, and a still
    // completes on time.
    auto b = Tween::to(fields, 0.2, {.values = {{"x", -10}}, .ease = kLinear});
    s.advance(200);
    EXPECT_EQ(fields->get("x"), -10);
    EXPECT_DOUBLE_EQ(fields->get("y"), 70);
    s.advance(300);
    EXPECT_EQ(fields->get("x"), -10);  // a no longer moves x
    EXPECT_EQ(fields->get("y"), 100);
    EXPECT_EQ(aCompletes, 1);
}

TEST_F(TweenTest, TweenLeftWithNothingToAnimateIsKilled) {
    int aCompletes = 0;
    auto a = Tween::to(fields, 1, {.values = {{"x", 100}}, .onComplete = [&] { ++aCompletes; }});
    // Overwriting happens when a tween starts, not when it is created, so a keeps x for the first
    // 200 ms. It then has no property left and is killed without onComplete.
    auto delayed = Tween::to(fields, 1, {.values = {{"x", 50}}, .delay = 0.2});
    auto timerLike = Tween::to(fields, 1, {.onComplete = [] {}});  // no properties: nothing to take
    s.advance(100);
    EXPECT_TRUE(a->isActive());  // the delayed tween has not started yet
    s.advance(150);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(timerLike->isActive());
    EXPECT_EQ(Tween::tweensOf(fields.get()), (std::vector<std::shared_ptr<Tween>>{delayed, timerLike}));
    s.advance(2000);
    EXPECT_EQ(fields->get("x"), 50);
    EXPECT_EQ(aCompletes, 0);
}

TEST_F(TweenTest, OverwriteNoneAndAll) {
    auto first = Tween::to(fields, 1, {.values = {{"x", 100}, {"y", 10}}});
    // With None both tweens go on writing x, and neither is stopped.
    auto none = Tween::to(fields, 1, {.values = {{"x", 50}}, .overwrite = TweenOverwrite::None});
    s.advance(100);
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(none->isActive());
    auto all = Tween::to(fields, 1, {.values = {{"x", 0}}, .overwrite = TweenOverwrite::All});
    EXPECT_FALSE(first->isActive());  // at once, not at its start
    EXPECT_FALSE(none->isActive());
    EXPECT_EQ(Tween::tweensOf(fields.get()), std::vector<std::shared_ptr<Tween>>{all});
}

TEST_F(TweenTest, KillingFromCallbacksIsSafe) {
    auto other = std::make_shared<NumberFields>();
    other->define("x", 0);
    int updates = 0, completes = 0;
    Tween::to(fields, 1, {.values = {{"x", 100}},
                          .onUpdate = [&] {
                              // Kills the running tween from inside its own update, together with
                              // its sibling on the same target. Neither may complete afterwards.
                              if (++updates == 3) Tween::killTweensOf(fields.get());
                          },
                          .onComplete = [&] { ++completes; }});
    auto sibling = Tween::to(fields, 1, {.values = {{"y", 100}}, .onComplete = [&] { ++completes; }});
    auto elsewhere = Tween::to(other, 0.5, {.values = {{"x", 1}}, .onComplete = [&] {
                                                ++completes;
                                                // The order matters: killAll after the chained tween
                                                // was created would end that one too, and x would
                                                // not reach 2.
                                                Tween::killAll();
                                                Tween::to(other, 0.1, {.values = {{"x", 2}}});  // chained
                                            }});
    // Declared ahead of the call so that the lambda can refer to it. The first update comes at a
    // frame, when the assignment is done and self is no longer null.
    std::shared_ptr<Tween> self;
    self = Tween::to(other, 0, {.onUpdate = [&] { self->kill(); },
                                .onComplete = [&] { ++completes; }});
    s.advance(2000);
    EXPECT_FALSE(self->isActive());
    EXPECT_EQ(updates, 3);
    EXPECT_FALSE(sibling->isActive());
    // The one completion is that of elsewhere; the other tweens that count completions were killed
    // first.
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(other->get("x"), 2);
    EXPECT_LT(fields->get("x"), 100);
}

TEST_F(TweenTest, TargetThatGoesAwayEndsItsTweenSilently) {
    int completes = 0;
    // Kept only to identify the target later. A second shared_ptr would keep the target alive and
    // defeat the test.
    const PropertyTarget* key = fields.get();
    auto t = Tween::to(fields, 1, {.values = {{"x", 100}}, .onComplete = [&] { ++completes; }});
    s.advance(100);
    EXPECT_TRUE(Tween::isTweening(key));
    // Drops the last owner. The target is gone at once, which shows that the tween does not own
    // it; the tween itself is checked after further frames.
    fields.reset();
    EXPECT_FALSE(Tween::isTweening(key));
    EXPECT_EQ(t->target(), nullptr);
    s.advance(100);
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheTweenStillCompletes) {
    int completes = 0;
    Tween::to(fields, 0.1, {.values = {{"x", 1}},
                            .onUpdate = [] { throw std::runtime_error("update"); },
                            .onComplete = [&] { ++completes; }});
    s.advance(200);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(fields->get("x"), 1);
    ASSERT_FALSE(errors.empty());
    // Only the first message is compared, because the callback throws again at later updates. The
    // text is the callback's name followed by the exception's message.
    EXPECT_EQ(errors.front(), "tween onUpdate: update");
}

TEST_F(TweenTest, MissingPropertiesAreSkippedAndBadArgumentsRefused) {
    // The negative delay does not hold the tween back, and the unknown name does not stop x from
    // being animated.
    auto t = Tween::to(fields, 0.1, {.values = {{"x", 5}, {"nope", 1}}, .delay = -1});
    s.advance(200);
    EXPECT_EQ(fields->get("x"), 5);
    // Skipping does not create the field: reading an unknown name still gives NaN.
    EXPECT_TRUE(std::isnan(fields->get("nope")));
    EXPECT_EQ(t->duration(), 0.1);
    EXPECT_THROW(Tween::to(nullptr, 1, {}), ArgumentError);
}

TEST_F(TweenTest, BoundFieldsReachTheCallersVariable) {
    double volume = 1;
    // The tween reads its start value, 1, through the first function and writes each step through
    // the second.
    fields->bind("volume", [&] { return volume; }, [&](double v) { volume = v; });
    Tween::to(fields, 0.5, {.values = {{"volume", 0}}});
    s.advance(1000);
    EXPECT_EQ(volume, 0);
}

TEST_F(TweenTest, DisplayObjectPropertiesAndTint) {
    auto d = std::make_shared<DisplayObject>();
    d->setColorTransform([] {
        ColorTransform ct;
        ct.alphaMultiplier = 0.5;
        return ct;
    }());
    // At amount 0.5 the colour multipliers go from 1 to 0.5 and the offsets from 0 to half of each
    // tint channel: 127.5 for FF, 64 for 80, 0 for 00. Halfway, red is therefore at 0.75 and
    // 63.75. The alpha property runs separately from the transform's alphaMultiplier.
    Tween::to(d, 1, {.values = {{"x", 40}, {"alpha", 0}}, .ease = kLinear, .tint = 0xFF8000, .tintAmount = 0.5});
    s.advance(500);
    EXPECT_DOUBLE_EQ(d->x(), 20);
    EXPECT_DOUBLE_EQ(d->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(d->colorTransform().redMultiplier, 0.75);
    EXPECT_DOUBLE_EQ(d->colorTransform().redOffset, 63.75);
    s.advance(500);
    const ColorTransform& ct = d->colorTransform();
    EXPECT_EQ(ct.redMultiplier, 0.5);
    EXPECT_EQ(ct.blueMultiplier, 0.5);
    EXPECT_EQ(ct.redOffset, 127.5);
    EXPECT_EQ(ct.greenOffset, 64);
    EXPECT_EQ(ct.blueOffset, 0);
    EXPECT_EQ(ct.alphaMultiplier, 0.5);  // the tint leaves alpha alone
    EXPECT_EQ(d->alpha(), 0);
}

TEST_F(TweenTest, GlowIsAddedAndBlurAnimatesTheExistingFilter) {
    auto d = std::make_shared<DisplayObject>();
    auto blur = std::make_shared<BlurFilter>();
    blur->blurX = blur->blurY = 4;
    d->setFilters({blur});
    // The blur continues from the existing filter, so halfway blurX is 4 + 6 * 0.5 = 7, and blurY,
    // which is not named, stays at 4. The new glow goes after it and grows from 0, reaching blurX
    // 5 and alpha 0.5, while its colour is already the final one.
    Tween::to(d, 1, {.ease = kLinear,
                     .glow = TweenValues{{"blurX", 10}, {"color", 0x00FF00}, {"alpha", 1}, {"strength", 2}},
                     .blur = TweenValues{{"blurX", 10}}});
    s.advance(500);
    ASSERT_EQ(d->filters().size(), 2u);
    auto* b = dynamic_cast<BlurFilter*>(d->filters()[0].get());
    auto* g = dynamic_cast<GlowFilter*>(d->filters()[1].get());
    ASSERT_TRUE(b && g);
    EXPECT_DOUBLE_EQ(b->blurX, 7);
    EXPECT_EQ(b->blurY, 4);
    EXPECT_DOUBLE_EQ(g->blurX, 5);
    EXPECT_DOUBLE_EQ(g->alpha, 0.5);
    EXPECT_EQ(g->color, 0x00FF00u);
    s.advance(500);
    // Looked up again, so the test does not rely on the tween keeping the same filter object
    // between frames.
    g = dynamic_cast<GlowFilter*>(d->filters()[1].get());
    EXPECT_EQ(g->blurX, 10);
    EXPECT_EQ(g->strength, 2);
    EXPECT_EQ(dynamic_cast<BlurFilter*>(d->filters()[0].get())->blurX, 10);
}

TEST_F(TweenTest, PluginsTakeOverLikeProperties) {
    auto d = std::make_shared<DisplayObject>();
    auto first = Tween::to(d, 1, {.tint = 0xFF0000});
    s.advance(100);
    // Tint counts as one property: when this tween starts, the first has nothing left and is
    // killed. The red it had already added fades back to 0 as blue rises to 255.
    Tween::to(d, 0.5, {.tint = 0x0000FF});
    s.advance(100);
    EXPECT_FALSE(first->isActive());
    s.advance(1000);
    EXPECT_EQ(d->colorTransform().blueOffset, 255);
    EXPECT_EQ(d->colorTransform().redOffset, 0);
}

}  // namespace
}  // namespace rt
