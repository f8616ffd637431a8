/*
 * Checks the arithmetic that splits the stage between the bars, the thumbnail and slider rows and
 * the book. The RowLayout tests work on plain numbers: each dock call places one row at an edge
 * and shrinks the shared Area, so the order of calls decides where the next row lands and how much
 * is left for the book. The UiLayoutTest fixture then runs the same kind of layout through a UI
 * with a drawn frame, where the stage size and a host hook set the outer bounds.
 */
#include "shell/layout/v2mobile/RowLayout.h"

#include "runtime/display/Sprite.h"
#include "shell/layout/v2mobile/UI.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

using Placement = RowLayout::Placement;
using Area = RowLayout::Area;

TEST(RowLayoutTest, PaddingShorthand) {
    struct Case {
        const char* text;
        RowLayout::Padding expected;
    };
    // Values run top, right, bottom, left, and missing ones are filled in as in CSS: "1 2 3" takes
    // its left from the right, 2. More than four values give zero on all sides. Tokens are split
    // at every single space, so the double space in "4  6" yields an empty middle value that
    // counts as 0, making it a three-value form. Text that is no finite number becomes 0, while
    // hexadecimal is accepted.
    for (const Case& c : {Case{"10 0 16 0", {10, 0, 16, 0}}, Case{"65", {65, 65, 65, 65}}, Case{"1 2", {1, 2, 1, 2}},
                          Case{"1 2 3", {1, 2, 3, 2}}, Case{"1 2 3 4 5", {0, 0, 0, 0}}, Case{"", {0, 0, 0, 0}},
                          Case{"4  6", {4, 0, 6, 0}}, Case{"x 7", {0, 7, 0, 7}}, Case{"0x10", {16, 16, 16, 16}},
                          Case{"Infinity 1e999", {0, 0, 0, 0}}}) {
        const RowLayout::Padding p = RowLayout::parsePadding(c.text);
        EXPECT_EQ(p.top, c.expected.top) << c.text;
        EXPECT_EQ(p.right, c.expected.right) << c.text;
        EXPECT_EQ(p.bottom, c.expected.bottom) << c.text;
        EXPECT_EQ(p.left, c.expected.left) << c.text;
    }
}

// The screen's rows in layout order over an area that the bars have already shrunk.
struct Screen {
    int stageW, stageH;
    Area area;  // after the header and the button bar
    // Heights of the two optional rows; zero also makes layOut skip the dock call for that row.
    double thumbnailsH, sliderH;  // 0: the row is closed
};

struct Expected {
    double thumbnailsY, sliderY, sliderW, areaBottom;
    RowLayout::Rect book;
};

Expected layOut(const Screen& s) {
    Area area = s.area;
    // Zero-initialised so that a closed row reports 0 for its position and width, which is what
    // the table expects for it.
    Expected e{};
    // The fields are edge, floating, visible and padding. A closed row is marked both floating and
    // invisible, so it would claim no space.
    const Placement thumbnails{"bottom", s.thumbnailsH == 0, s.thumbnailsH != 0, "0"};
    const Placement slider{"bottom", s.sliderH == 0, s.sliderH != 0, "10 0 16 0"};
    // The thumbnails dock before the slider and so get the lowest place. With both open at 768:
    // thumbnails at 768 - 110 = 658, slider at 658 - 16 - 50 = 592, and its top padding of 10
    // leaves the bottom at 582.
    if (thumbnails.visible) e.thumbnailsY = RowLayout::dock(thumbnails, 100, s.thumbnailsH, area, s.stageW, s.stageH).y;
    if (slider.visible) {
        const RowLayout::Docked at = RowLayout::dock(slider, 100, s.sliderH, area, s.stageW, s.stageH);
        e.sliderY = at.y;
        e.sliderW = at.frameWidth.value_or(0);
    }
    // The book's own row fills what is left and must not shrink the area, so the bottom read next
    // is still the one the slider left.
    RowLayout::dock({"full", false, true, ""}, 100, 100, area, s.stageW, s.stageH);
    e.areaBottom = area.bottom;
    // The book is inset by 10 on each side: with the landscape slider open, the area from 60 to
    // 692 gives y 70 and height 692 - 60 - 20 = 612.
    e.book = RowLayout::book(area);
    return e;
}

TEST(RowLayoutTest, RowsDockInOrderAndTheBookTakesTheRest) {
    struct Case {
        const char* name;
        Screen screen;
        Expected expected;
    };
    // Landscape 1024 x 768: header 60, button bar 80 wide on the right.
    const Area landscape{60, 768, 0, 944};
    // Portrait 768 x 1024: header 60, button bar 90 high along the bottom.
    const Area portrait{60, 1024 - 90, 0, 768};
    for (const Case& c : {
             Case{"landscape, rows closed", {1024, 768, landscape, 0, 0}, {0, 0, 0, 768, {10, 70, 924, 688}}},
             Case{"landscape, slider open", {1024, 768, landscape, 0, 50}, {0, 702, 944, 692, {10, 70, 924, 612}}},
             Case{"landscape, both open", {1024, 768, landscape, 110, 50}, {658, 592, 944, 582, {10, 70, 924, 502}}},
             Case{"portrait, rows closed", {768, 1024, portrait, 0, 0}, {0, 0, 0, 934, {10, 70, 748, 854}}},
             Case{"portrait, slider open", {768, 1024, portrait, 0, 50}, {0, 868, 768, 858, {10, 70, 748, 778}}},
             Case{"the 400 x 300 floor", {400, 300, {0, 300, 0, 400}, 0, 0}, {0, 0, 0, 300, {10, 10, 380, 280}}},
         }) {
        SCOPED_TRACE(c.name);
        const Expected got = layOut(c.screen);
        EXPECT_EQ(got.thumbnailsY, c.expected.thumbnailsY);
        EXPECT_EQ(got.sliderY, c.expected.sliderY);
        EXPECT_EQ(got.sliderW, c.expected.sliderW);
        EXPECT_EQ(got.areaBottom, c.expected.areaBottom);
        EXPECT_EQ(got.book.x, c.expected.book.x);
        EXPECT_EQ(got.book.y, c.expected.book.y);
        EXPECT_EQ(got.book.width, c.expected.book.width);
        EXPECT_EQ(got.book.height, c.expected.book.height);
    }
}

TEST(RowLayoutTest, EachEdgeDocksInsideItsPadding) {
    struct Case {
        const char* pos;
        double x, y;
        // Only the dimension along the edge is set: a top or bottom row is given a width, a left
        // or right row a height. The other stays empty, and an empty optional equals only another
        // empty one, so the comparison checks that too.
        std::optional<double> frameW, frameH;
        Area after;
    };
    const Area start{20, 500, 10, 700};
    // With padding 5 6 7 4 and a 30 x 40 row, the bottom case gives y = 500 - 7 - 40 = 453, and
    // the area then ends at 500 - 40 - 5 - 7 = 448. The frame width is 700 - 10 - 4 - 6 = 680.
    for (const Case& c : {Case{"top", 14, 25, 680, {}, {20 + 40 + 5 + 7, 500, 10, 700}},
                          Case{"left", 14, 25, {}, 468, {20, 500, 10 + 30 + 4 + 6, 700}},
                          Case{"bottom", 14, 453, 680, {}, {20, 500 - 40 - 5 - 7, 10, 700}},
                          Case{"right", 664, 25, {}, 468, {20, 500, 10, 700 - 30 - 4 - 6}}}) {
        SCOPED_TRACE(c.pos);
        // dock changes the area it is given, so every case works on a copy of start; otherwise
        // each edge would begin from what the previous one left.
        Area area = start;
        const RowLayout::Docked at = RowLayout::dock({c.pos, false, true, "5 6 7 4"}, 30, 40, area, 800, 600);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
        EXPECT_EQ(at.frameWidth, c.frameW);
        EXPECT_EQ(at.frameHeight, c.frameH);
        EXPECT_EQ(area.top, c.after.top);
        EXPECT_EQ(area.bottom, c.after.bottom);
        EXPECT_EQ(area.left, c.after.left);
        EXPECT_EQ(area.right, c.after.right);
        Area floating = start;
        RowLayout::dock({c.pos, true, true, "5 6 7 4"}, 30, 40, floating, 800, 600);
        EXPECT_EQ(floating.top, start.top) << "a floating row takes no space";
        EXPECT_EQ(floating.bottom, start.bottom);
    }
}

TEST(UiKeysTest, ArrowsTurnTowardsTheirSide) {
    struct Case {
        bool rtl, inverse;
        bool rightIsNext;
    };
    // The right arrow means next exactly when rtl and inverse are equal: either one alone flips
    // the direction, and both together cancel out. The left arrow is always the opposite.
    for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        EXPECT_EQ(UI::turnsToNext(true, c.rtl, c.inverse), c.rightIsNext) << c.rtl << c.inverse;
        EXPECT_EQ(UI::turnsToNext(false, c.rtl, c.inverse), !c.rightIsNext) << c.rtl << c.inverse;
    }
}

class UiLayoutTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui = std::make_shared<UI>();
        mg().ui = ui;
        ui->cxContainer = std::make_shared<rt::Sprite>();
        frame = std::make_shared<rt::Sprite>();
        frame->setName("frame");
        // The 100 x 100 drawing gives the frame a measurable size, so that the width and height
        // set by the layout can be read back.
        frame->graphics().beginFill(0);
        frame->graphics().drawRect(0, 0, 100, 100);
        ui->cxContainer->addChild(frame);
        root->addChild(ui->cxContainer);
    }
    std::shared_ptr<UI> ui;
    std::shared_ptr<rt::Sprite> frame;
};

TEST_F(UiLayoutTest, ASmallStageIsLaidOutAsTheFloorUnlessTheHostLowersIt) {
    stage->setSize(320, 240);
    // 320 x 240 lies below the 400 x 300 floor, so the layout uses the floor: 400 - 20 = 380 and
    // 300 - 20 = 280.
    ui->updateSize();
    EXPECT_EQ(ui->cxContainer->x(), 10);
    EXPECT_DOUBLE_EQ(frame->width(), 380);
    EXPECT_DOUBLE_EQ(frame->height(), 280);
    // The hook answers by changing the object passed to it, not by its return value. With both
    // minimums at 0 the real stage size counts, giving 320 - 20 = 300 and 240 - 20 = 220.
    mg().options = rt::ValueObject{{"hooksClass", rt::ValueObject{{"setMinDimensionsHook", rt::ValueFunction([](const rt::ValueArray& args) {
                                                                         args.at(0).set("minWidth", 0);
                                                                         args.at(0).set("minHeight", 0);
                                                                         return rt::Value();
                                                                     })}}}};
    ui->updateSize();
    EXPECT_DOUBLE_EQ(frame->width(), 300);
    EXPECT_DOUBLE_EQ(frame->height(), 220);
    // A size given to the layout wins over the stage's.
    ui->updateSize(rt::ValueObject{{"stageWidth", 1024}, {"stageHeight", 768}});
    EXPECT_DOUBLE_EQ(frame->width(), 1004);
    EXPECT_DOUBLE_EQ(frame->height(), 748);
}

}  // namespace
}  // namespace shell::test
