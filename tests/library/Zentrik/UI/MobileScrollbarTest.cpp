/*
 * Drives the touch scroller with simulated presses, moves and releases on a small scene and steps
 * the scheduler by hand, so drags and glides run without real time. A drag swaps the content for a
 * bitmap snapshot that takes over its mask; a release or a reset undoes the swap, and content
 * released outside its range glides back in 200 ms. Beyond either end the content follows the
 * pointer by only a third. The last tests cover who owns the widget and content that gives no
 * snapshot.
 */
#include "library/Zentrik/UI/MobileScrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/animation/Tween.h"
#include "tests/library/ScrollTestScene.h"

namespace {

using widgets::test::ScrollScene;
using Scroller = zentrik::MobileScrollbar;

// A content in the holder, scrolled under a mask of 100 x 200 (vertical) or 200 x 100
// (horizontal) at the holder's origin. The content's first 50 px hold an item that counts clicks.
class MobileScrollbarTest : public ScrollScene {
protected:
    void SetUp() override {
        ScrollScene::SetUp();
        // Tweens are global, and some tests call SetUp again for each case, so a glide left from
        // the case before must not run on.
        rt::Tween::killAll();
        scroller = Scroller::create();
        clicks = 0;
    }

    void makeContent(double w, double h, bool horizontal = false) {
        makeScene(w, h, horizontal ? 200 : 100, horizontal ? 100 : 200);
        item = std::make_shared<rt::Sprite>();
        item->graphics().beginFill(0xFF0000);
        item->graphics().drawRect(0, 0, 50, 50);
        item->addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { ++clicks; });
        content->addChild(item);
    }
    void activate(double w, double h, Scroller::Options options = {}) {
        makeContent(w, h);
        scroller->activate(content, mask, options);
    }
    // Press at `from`, pointer steps of at most 5 px towards `to`, all in the holder's coordinates.
    void dragTo(rt::Point from, rt::Point to) {
        press(from.x, from.y);
        // Truncating and adding one keeps each step below 5 px: a distance of 30 gives 1 + 6 = 7
        // steps of about 4.3. A zero distance still makes one move, and the last step lands on
        // `to`. The button stays down, so the caller has to release it.
        const int steps = 1 + int(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 5);
        for (int i = 1; i <= steps; ++i)
            move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    }
    // The snapshot is expected as the topmost child, above content and mask. With anything else on
    // top the cast gives null, which is how tests see that there is none.
    std::shared_ptr<rt::Bitmap> topBitmap() const {
        return std::dynamic_pointer_cast<rt::Bitmap>(holder->getChildAt(holder->numChildren() - 1));
    }
    static void wait(double ms) { rt::Scheduler::instance().advance(ms); }

    std::shared_ptr<Scroller> scroller;
    std::shared_ptr<rt::Sprite> item;
    int clicks = 0;
};

TEST_F(MobileScrollbarTest, ActivatePutsTheContentUnderTheMaskAtItsY) {
    makeContent(100, 400);
    content->setX(7);
    content->setY(-90);
    mask->setY(12);
    scroller->activate(content, mask);
    // The range starts at the mask's y, so 12 replaces the -90 while x stays as it was. It ends
    // where the lower edges of content and mask meet: 12 + 200 - 400 = -188.
    EXPECT_EQ(content->x(), 7);
    EXPECT_EQ(content->y(), 12);
    EXPECT_EQ(content->mask(), mask);
    EXPECT_FALSE(scroller->horizontal());
    EXPECT_DOUBLE_EQ(scroller->getMin(), 12 + 200 - 400);
}

TEST_F(MobileScrollbarTest, PressAndReleaseWithinTheThresholdClickTheItem) {
    activate(100, 400);
    // Nine pixels on either axis, or on both at once, still count as a click. From 20 - 9 = 11 to
    // 20 + 9 = 29 the pointer stays inside the 50 px item.
    for (rt::Point travel : {rt::Point{9, 0}, rt::Point{0, 9}, rt::Point{-9, -9}}) {
        SCOPED_TRACE(std::to_string(travel.x) + ", " + std::to_string(travel.y));
        clicks = 0;
        dragTo({20, 20}, {20 + travel.x, 20 + travel.y});
        EXPECT_FALSE(scroller->moving());
        EXPECT_EQ(holder->numChildren(), 2);  // no snapshot
        release(20 + travel.x, 20 + travel.y);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(content->y(), 0);
        EXPECT_EQ(content->x(), 0);
        EXPECT_FALSE(rt::Tween::isTweening(content.get()));
        EXPECT_EQ(content->mask(), mask);
    }
}

TEST_F(MobileScrollbarTest, ADragMovesASnapshotInPlaceOfTheContent) {
    activate(100, 400);
    dragTo({20, 20}, {20, 50});
    ASSERT_TRUE(scroller->moving());
    auto snapshot = topBitmap();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(holder->numChildren(), 3);
    EXPECT_FALSE(content->visible());
    EXPECT_EQ(content->mask(), nullptr);
    EXPECT_EQ(snapshot->mask(), mask);
    EXPECT_EQ(snapshot->bitmapData()->width(), 100);
    EXPECT_EQ(snapshot->bitmapData()->height(), 400);
    EXPECT_DOUBLE_EQ(content->y(), 10);  // 30 past the start, a third of it shows
    EXPECT_EQ(snapshot->y(), content->y());
    EXPECT_EQ(snapshot->x(), content->x());

    release(20, 50);
    EXPECT_EQ(clicks, 0);  // the release fell on the snapshot, not on the item
    EXPECT_EQ(holder->numChildren(), 2);
    EXPECT_TRUE(snapshot->bitmapData()->disposed());
    EXPECT_TRUE(content->visible());
    EXPECT_EQ(content->mask(), mask);
}

// One drag and its release. A row where dragged equals settled ends inside the range, so no glide
// may start for it.
struct SnapCase {
    const char* name;
    double contentHeight;
    double bottomPadding;
    double travel;   // of the pointer along y
    double dragged;  // where the content stands before the release
    double settled;  // where it comes to rest
};

TEST_F(MobileScrollbarTest, RubberBandAndSnapBack) {
    const SnapCase cases[] = {
        {"past the start", 400, 0, 30, 10, 0},
        {"past the end", 400, 0, -260, -220, -200},
        {"within the range", 400, 0, -100, -100, -100},
        {"short content down", 100, 0, 30, 10, 0},
        {"short content up", 100, 0, -30, -10, 0},
        {"past the padded end", 400, 40, -300, -260, -240},
    };
    // The range runs from 0 to 200 - 400 = -200, or to -240 with 40 of padding. A travel of -260
    // is 60 past the end and shows a third of that, so -220; with the padding, -300 gives -240 -
    // 20 = -260. Content shorter than the mask can rest only at 0.
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Scroller::Options o;
        o.bottomPadding = c.bottomPadding;
        activate(100, c.contentHeight, o);
        dragTo({60, 40}, {60, 40 + c.travel});
        EXPECT_DOUBLE_EQ(content->y(), c.dragged);
        release(60, 40 + c.travel);
        EXPECT_DOUBLE_EQ(content->y(), c.dragged);
        EXPECT_EQ(rt::Tween::isTweening(content.get()), c.dragged != c.settled);
        wait(100);
        if (c.dragged != c.settled) {
            // Cubic ease-out: more than 7/8 of the way after half the time.
            EXPECT_GT(std::abs(content->y() - c.dragged), std::abs(c.settled - c.dragged) * 0.87);
            EXPECT_NE(content->y(), c.settled);
        }
        wait(110);
        EXPECT_DOUBLE_EQ(content->y(), c.settled);
        EXPECT_EQ(content->x(), 0);
    }
}

TEST_F(MobileScrollbarTest, HorizontalDirectionMovesAlongXOnly) {
    makeContent(400, 100, true);
    content->setX(-30);
    scroller->activate(content, mask);
    scroller->setDirection("horizontal");
    EXPECT_TRUE(scroller->horizontal());
    EXPECT_EQ(content->x(), -30);
    EXPECT_DOUBLE_EQ(scroller->getMin(), 200 - 400);

    // Movement across the axis is enough to start a drag, though it leaves the content where it
    // is.
    dragTo({100, 20}, {100, 32});  // 12 px across the axis
    EXPECT_TRUE(scroller->moving());
    EXPECT_NE(topBitmap(), nullptr);
    EXPECT_EQ(content->x(), -30);
    EXPECT_EQ(content->y(), 0);
    // Counted from the press at 100: -30 + (50 - 100) = -80. The later move to -200 asks for -330,
    // which is 130 beyond the end.
    move(50, 60);
    EXPECT_EQ(content->x(), -80);
    EXPECT_EQ(content->y(), 0);
    move(-200, 60);  // 130 past the end at -200: a third of it
    EXPECT_DOUBLE_EQ(content->x(), -200 - 130.0 / 3);
    release(-200, 60);
    wait(200);
    EXPECT_DOUBLE_EQ(content->x(), -200);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(MobileScrollbarTest, SettingTheDirectionStopsTheGlide) {
    activate(100, 400);
    dragTo({20, 20}, {20, 80});
    release(20, 80);
    wait(50);
    const double standing = content->y();
    ASSERT_GT(standing, 0);
    // The direction is the one already set, yet the call still ends the glide, and the content
    // stays past its start instead of returning to 0.
    scroller->setDirection("vertical");
    wait(300);
    EXPECT_EQ(content->y(), standing);
    EXPECT_FALSE(scroller->horizontal());
}

TEST_F(MobileScrollbarTest, OptionsAreKeptAndTheWheelDoesNotScroll) {
    EXPECT_EQ(scroller->settings().step, 20);
    EXPECT_EQ(scroller->settings().largeStep, 60);
    EXPECT_EQ(scroller->settings().bottomPadding, 0);
    Scroller::Options o;
    o.step = 5;
    o.topExtend = 1;
    o.extend = 8;
    activate(100, 400, o);
    EXPECT_EQ(scroller->settings().step, 5);
    EXPECT_EQ(scroller->settings().largeStep, 60);
    EXPECT_EQ(scroller->settings().topExtend, 8);
    EXPECT_EQ(scroller->settings().bottomExtend, 8);

    scroller->activate(content, mask, {});  // absent options keep earlier values
    EXPECT_EQ(scroller->settings().step, 5);
    wheel(20, 20, -3);
    wheel(20, 20, 3);
    wait(300);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(MobileScrollbarTest, ActivateAndResetReleaseTheEarlierContent) {
    activate(100, 400);
    auto first = content;
    dragTo({20, 20}, {20, 80});
    release(20, 80);
    auto second = std::make_shared<rt::Sprite>();
    second->graphics().beginFill(0);
    second->graphics().drawRect(0, 0, 100, 400);
    // Set 300 px aside, so that a press at x 20 can reach only the first content and one at 320
    // only the second.
    second->setX(300);
    auto secondMask = std::make_shared<rt::Shape>();
    secondMask->graphics().beginFill(0);
    secondMask->graphics().drawRect(300, 0, 100, 200);
    holder->addChild(second);
    holder->addChild(secondMask);
    scroller->activate(second, secondMask);
    // A pull of 60 had left the first content 20 past its start, and its glide back to 0 was under
    // way when the second was activated.
    const double standing = first->y();
    wait(300);
    EXPECT_EQ(first->y(), standing);  // its glide stopped

    dragTo({20, 20}, {20, -80});  // the first content no longer listens
    release(20, -80);
    EXPECT_EQ(first->y(), standing);
    dragTo({320, 20}, {320, -80});
    EXPECT_LT(second->y(), 0);
    release(320, -80);

    scroller->reset();
    wait(300);
    const double rest = second->y();
    dragTo({320, 20}, {320, -80});
    EXPECT_EQ(second->y(), rest);
    EXPECT_FALSE(scroller->moving());
    release(320, -80);
    scroller->reset();  // nothing held: nothing happens
}

TEST_F(MobileScrollbarTest, ResetDuringADragShowsTheContentAgain) {
    activate(100, 400);
    dragTo({20, 20}, {20, -80});
    auto snapshot = topBitmap();
    ASSERT_NE(snapshot, nullptr);
    scroller->reset();
    EXPECT_TRUE(content->visible());
    EXPECT_EQ(content->mask(), mask);
    EXPECT_EQ(holder->numChildren(), 2);
    EXPECT_TRUE(snapshot->bitmapData()->disposed());
    // The pointer is still down here, so the rest of the gesture arrives after the reset and must
    // not start a glide.
    move(20, -150);
    release(20, -150);
    EXPECT_FALSE(rt::Tween::isTweening(content.get()));
}

TEST_F(MobileScrollbarTest, TheContentDoesNotKeepTheWidgetAlive) {
    activate(100, 400);
    std::weak_ptr<Scroller> weak = scroller;
    dragTo({20, 20}, {20, -80});
    ASSERT_NE(topBitmap(), nullptr);
    auto snapshot = topBitmap();
    // This empties the test's shared pointer and so destroys the widget; it is not the widget's
    // own reset(). The weak pointer would not expire if a listener on the content held a shared
    // one.
    scroller.reset();
    EXPECT_TRUE(weak.expired()) << "only its owner holds the widget";
    EXPECT_TRUE(content->visible()) << "a drag under way gives the content back";
    EXPECT_EQ(content->mask(), mask);
    EXPECT_TRUE(snapshot->bitmapData()->disposed());
    EXPECT_EQ(holder->numChildren(), 2);
    release(20, -80);

    const double rest = content->y();
    dragTo({20, 20}, {20, -80});
    EXPECT_EQ(content->y(), rest) << "a dropped widget scrolls nothing";
    release(20, -80);
}

// No bitmap can show these: too tall, or less than half a pixel wide.
TEST_F(MobileScrollbarTest, WithoutASnapshotTheMaskedContentItselfMoves) {
    struct Case {
        const char* name;
        double width, height;
        double pressX;
    };
    for (const Case& c : {Case{"oversized", 100, 9000, 20}, Case{"empty", 0.4, 400, 0.1}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        activate(c.width, c.height);
        // For the narrow case the factor is 0.004, which makes the 50 px item 0.2 wide. It then no
        // longer widens the content beyond 0.4, and a press at x 0.1 still hits it. The oversized
        // case keeps a factor of 1.
        item->setScaleX(c.width / 100);
        dragTo({c.pressX, 20}, {c.pressX, 50});
        EXPECT_TRUE(scroller->moving());
        EXPECT_EQ(holder->numChildren(), 2);  // no snapshot
        EXPECT_EQ(topBitmap(), nullptr);
        EXPECT_TRUE(content->visible());
        EXPECT_EQ(content->mask(), mask);
        EXPECT_DOUBLE_EQ(content->y(), 10);
        release(c.pressX, 50);
        EXPECT_EQ(clicks, 0);  // a drag is no click, also without a snapshot
        wait(200);
        EXPECT_EQ(content->y(), 0);
        press(c.pressX, 20);  // the item takes input again
        release(c.pressX, 20);
        EXPECT_EQ(clicks, 1);
    }
}

}  // namespace
