/*
 * Checks the page arithmetic of a two-page book view: which pages fill a spread, where a turn or
 * jump lands, which buttons hide and where the spread is placed. Nine and ten page books recur
 * because an even count ends on a lone page and an odd one on a full pair. Slot tests pass through
 * shown(), which blanks slots outside the book, then text(), which makes one string to compare.
 * The tests share no state and can run in any order.
 */
#include "engine/transitions/Spreads.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr int kNone = -99;  // a slot outside the book shows no page

// Slot numbers as shown: outside 0..pages-1 a slot is empty.
Spreads::Slots shown(const Spreads& s, int spread, std::optional<int> gotoPage = std::nullopt) {
    Spreads::Slots slots = s.slots(spread, gotoPage);
    // The pointers lead into the local copy, so each slot is blanked in place. In a nine-page book
    // slot value 9 becomes kNone, which keeps the tests independent of the raw numbers given for
    // absent pages.
    for (int* n : {&slots.frontLeft, &slots.frontRight, &slots.aboveLeft, &slots.aboveRight, &slots.backLeft,
                   &slots.backRight})
        if (*n < 0 || *n >= s.pages()) *n = kNone;
    return slots;
}

std::string text(const Spreads::Slots& s) {
    auto n = [](int v) { return v == kNone ? std::string("-") : std::to_string(v); };
    return "front " + n(s.frontLeft) + "|" + n(s.frontRight) + " above " + n(s.aboveLeft) + "|" + n(s.aboveRight) +
           " back " + n(s.backLeft) + "|" + n(s.backRight);
}

TEST(SpreadsTest, SlotsOfEverySpreadOfNineAndTenPageBooksBothWays) {
    struct Case {
        int pages;
        bool rtl;
        int spread;
        const char* slots;
    };
    // Right-to-left rows mirror left and right: spread 3 of ten pages is 3|4, 2|5, 1|6 one way and
    // 4|3, 5|2, 6|1 the other. Spread -1 is the closed front, with page 0 alone.
    const Case cases[] = {
        {10, false, -1, "front -|0 above -|1 back -|2"},
        {10, false, 1, "front 1|2 above 0|3 back -|4"},
        {10, false, 3, "front 3|4 above 2|5 back 1|6"},
        {10, false, 7, "front 7|8 above 6|9 back 5|-"},
        {10, false, 9, "front 9|- above 8|- back 7|-"},
        {10, true, -1, "front 0|- above 1|- back 2|-"},
        {10, true, 3, "front 4|3 above 5|2 back 6|1"},
        {10, true, 9, "front -|9 above -|8 back -|7"},
        {9, false, -1, "front -|0 above -|1 back -|2"},
        {9, false, 5, "front 5|6 above 4|7 back 3|8"},
        {9, false, 7, "front 7|8 above 6|- back 5|-"},
        {9, true, 1, "front 2|1 above 3|0 back 4|-"},
        {9, true, 7, "front 8|7 above -|6 back -|5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + (c.rtl ? " rtl " : " ltr ") + std::to_string(c.spread));
        EXPECT_EQ(c.slots, text(shown(Spreads(c.pages, c.rtl), c.spread)));
    }
}

TEST(SpreadsTest, AGotoPutsItsTargetInTheSlotsOfTheTurningSide) {
    const Spreads s(30, false);
    EXPECT_EQ("front 1|2 above 0|21 back -|22", text(shown(s, 1, 21)));
    // Going back to 0 fills the left side: above left is 0 and back left would precede the book,
    // so it is blank. The right side keeps its usual 11 and 12.
    EXPECT_EQ("front 9|10 above 0|11 back -|12", text(shown(s, 9, 0)));
    EXPECT_EQ("front 1|2 above 0|3 back -|4", text(shown(s, 1, 1)));
}

TEST(SpreadsTest, PayloadsAreSinglePagesAtTheCoversAndPairsElsewhere) {
    for (int pages : {9, 10}) {
        const Spreads s(pages, false);
        std::vector<std::string> views;
        // Page 9 does not exist in the nine-page book, so its list stops at the pair 7,8.
        for (int n : {0, 1, 3, 5, 7, 9})
            if (n < pages) views.push_back(s.payload(n).toString());
        const std::vector<std::string> even{"0", "1,2", "3,4", "5,6", "7,8", "9"};
        const std::vector<std::string> odd{"0", "1,2", "3,4", "5,6", "7,8"};
        EXPECT_EQ(pages == 10 ? even : odd, views) << pages;
    }
    EXPECT_TRUE(Spreads(9, false).checkCoverPages(7).back) << "the last full spread of an odd book is its back";
    EXPECT_FALSE(Spreads(9, false).singleView(7));
    EXPECT_TRUE(Spreads(10, false).singleView(9));
}

TEST(SpreadsTest, ButtonsThatWouldTurnPastACoverAreHidden) {
    // Hidden buttons come in pairs by side, and reading direction swaps them: the front cover
    // hides 0 and 3 left to right, but 1 and 2 right to left.
    EXPECT_EQ((std::vector<int>{0, 3}), Spreads(10, false).hiddenButtons(-1));
    EXPECT_EQ((std::vector<int>{1, 2}), Spreads(10, true).hiddenButtons(-1));
    EXPECT_EQ((std::vector<int>{1, 2}), Spreads(10, false).hiddenButtons(9));
    EXPECT_EQ((std::vector<int>{1, 2}), Spreads(9, false).hiddenButtons(7));
    EXPECT_EQ((std::vector<int>{0, 3}), Spreads(9, true).hiddenButtons(7));
    EXPECT_TRUE(Spreads(10, false).hiddenButtons(5).empty());
}

TEST(SpreadsTest, AReleasedTurnLandsOnTheNeighbourOfItsSide) {
    const CornerLocation right = CornerLocation::ofButton(1), left = CornerLocation::ofButton(0);
    EXPECT_EQ(3, Spreads(10, false).postFlipNewPageNo(1, right));
    EXPECT_EQ(0, Spreads(10, false).postFlipNewPageNo(1, left)) << "oddify(-1) is 0";
    EXPECT_EQ(3, Spreads(10, true).postFlipNewPageNo(1, left));
    EXPECT_EQ(9, Spreads(10, false).postFlipNewPageNo(9, right)) << "capped";
}

TEST(SpreadsTest, GotoTurnsAtMostFiveSpreadsWithEvenSteps) {
    struct Case {
        int from, to, steps, diff;
    };
    // Steps stop at five, so the page difference per step grows instead: 1 to 21 is 20 pages, 4
    // per step. It is a whole number, so 0 to 9 gives 2 rather than 1.8, and it is negative when
    // going back.
    const Case cases[] = {{1, 21, 5, 4}, {0, 9, 5, 2}, {9, 0, 5, -2}, {1, 7, 3, 2}, {1, 3, 1, 2}, {0, 1, 1, 1}};
    for (const Case& c : cases) {
        const Spreads::GotoPlan plan = Spreads::gotoPlan(c.from, c.to);
        EXPECT_EQ(c.steps, plan.steps) << c.from << " to " << c.to;
        EXPECT_EQ(c.diff, plan.diff) << c.from << " to " << c.to;
    }
}

TEST(SpreadsTest, PlacementFitsTheSpreadAndCentresTheSpineOrTheCover) {
    // A 1200 x 800 area and 500 x 700 pages.
    const double s = Spreads::fitScale(1200, 800, 500, 700, false);
    EXPECT_NEAR(1.142857, s, 1e-6) << "height-bound";
    EXPECT_DOUBLE_EQ(0, Spreads::containerY(800, 700, s));
    // Two pages are 1142.86 wide at this scale, leaving 28.57 on each side, rounded to 29. Left
    // and Right shift that by half a page, 285.71, and rounding comes last: 28.57 + 285.71 gives
    // 314, while starting from 29 would give 315.
    EXPECT_DOUBLE_EQ(29, Spreads::containerX(Spreads::Place::Center, 1200, 500, s));
    EXPECT_DOUBLE_EQ(-257, Spreads::containerX(Spreads::Place::Left, 1200, 500, s));
    EXPECT_DOUBLE_EQ(314, Spreads::containerX(Spreads::Place::Right, 1200, 500, s));
    // With the last argument true the scale stays 1, although 1.142857 would fit.
    EXPECT_DOUBLE_EQ(1, Spreads::fitScale(1200, 800, 500, 700, true));
    EXPECT_DOUBLE_EQ(50, Spreads::containerY(800, 700, 1));
    EXPECT_DOUBLE_EQ(100, Spreads::containerX(Spreads::Place::Center, 1200, 500, 1));
    // A left-to-right front cover fills the right half, so at -150 it spans 350 to 850, centred on
    // 600.
    EXPECT_DOUBLE_EQ(-150, Spreads::containerX(Spreads::Place::Left, 1200, 500, 1));
    EXPECT_DOUBLE_EQ(350, Spreads::containerX(Spreads::Place::Right, 1200, 500, 1));

    EXPECT_EQ(Spreads::Place::Left, Spreads(10, false).placeOf(0));
    EXPECT_EQ(Spreads::Place::Right, Spreads(10, true).placeOf(0));
    EXPECT_EQ(Spreads::Place::Right, Spreads(10, false).placeOf(9));
    EXPECT_EQ(Spreads::Place::Left, Spreads(10, true).placeOf(9));
    EXPECT_EQ(Spreads::Place::Center, Spreads(9, false).placeOf(7)) << "an odd book ends on a full spread";
    EXPECT_EQ(Spreads::Place::Center, Spreads(10, false).placeOf(5));
}

}  // namespace
}  // namespace engine
