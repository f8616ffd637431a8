/*
 * Works out page numbers and positions from the page count and reading direction, which no method
 * here changes. checkCoverPages() is the base: single views, event payloads, hidden buttons and
 * the sideways place all follow from its flags. The turning methods pass their result through
 * cap(), so they stay inside the book. fitScale() comes before containerX() and containerY(),
 * which take its scale.
 */
#include "engine/transitions/Spreads.h"

#include <algorithm>
#include <cmath>

#include "engine/page/Page.h"

namespace engine {

namespace {

using rt::roundHalfUp;

int oddify(int n) { return Page::oddify(n); }

}  // namespace

// Spread -1 becomes 0, which still counts as the front cover. The inner max keeps the bounds valid
// for an empty book.
int Spreads::cap(int n) const { return std::clamp(n, 0, std::max(pages_ - 1, 0)); }

Spreads::CoverFlags Spreads::checkCoverPages(int n) const {
    // With 8 pages, page 7 stands alone at the back. With 7, the last spread is 5 and 6, so 5 is
    // flagged as back but is not a single view.
    const bool even = pages_ % 2 == 0;
    return {.front = n <= 0, .back = even ? n >= pages_ - 1 : n == pages_ - 2};
}

bool Spreads::singleView(int n) const {
    const CoverFlags c = checkCoverPages(n);
    return c.front || (c.back && pages_ % 2 == 0);
}

rt::Value Spreads::payload(int n) const {
    if (singleView(n)) return n;
    return rt::ValueArray{n, n + 1};
}

Spreads::Slots Spreads::slots(int pageNo, std::optional<int> gotoPageNo) const {
    int next = pageNo + 2, prev = pageNo - 2;
    if (gotoPageNo) {
        if (*gotoPageNo > pageNo) next = oddify(*gotoPageNo);
        if (*gotoPageNo < pageNo) prev = oddify(*gotoPageNo);
    }
    // Left to right the lower page stands on the left; right to left the sides swap.
    Slots s{};
    // The references let the numbers be filled in by role, once for both directions. Left to
    // right, spread 3 has 3 and 4 in front, 2 and 5 above, 1 and 6 at the back; a go-to to spread
    // 9 changes only the 5 and 6, to 9 and 10.
    int& lower = rtl_ ? s.frontRight : s.frontLeft;
    int& upper = rtl_ ? s.frontLeft : s.frontRight;
    int& aboveBack = rtl_ ? s.aboveRight : s.aboveLeft;
    int& aboveFore = rtl_ ? s.aboveLeft : s.aboveRight;
    int& backBack = rtl_ ? s.backRight : s.backLeft;
    int& backFore = rtl_ ? s.backLeft : s.backRight;
    lower = pageNo;
    upper = pageNo + 1;
    aboveBack = prev + 1;
    aboveFore = next;
    backBack = prev;
    backFore = next + 1;
    return s;
}

std::vector<int> Spreads::hiddenButtons(int pageNo) const {
    static const std::vector<int> leftButtons{0, 3}, rightButtons{1, 2};
    std::vector<int> hidden;
    const CoverFlags c = checkCoverPages(pageNo);
    if (c.front) hidden = rtl_ ? rightButtons : leftButtons;
    // Not an else: in a one-page book spread -1 is front and back at once and hides both pairs.
    if (c.back) {
        const auto& more = rtl_ ? leftButtons : rightButtons;
        hidden.insert(hidden.end(), more.begin(), more.end());
    }
    return hidden;
}

int Spreads::postFlipNewPageNo(int currentPage, CornerLocation loc) const {
    return cap(oddify(forwards(loc) ? currentPage + 2 : currentPage - 2));
}

int Spreads::neighbour(int currentPage, CornerLocation loc) const {
    return cap(forwards(loc) ? currentPage + 2 : currentPage - 2);
}

Spreads::GotoPlan Spreads::gotoPlan(int current, int pageNo) {
    const double flipDiff = (pageNo - current) / 2.0;
    // At most five turns, however far the way: from 1 to 21 it is 5 steps of 4. The step is
    // rounded, so 24 pages give 5 steps of 5, one more than the distance.
    const int steps = std::abs(flipDiff) > 5 ? 5 : int(roundHalfUp(std::abs(flipDiff)));
    if (steps == 0) return {};
    return {.steps = steps, .diff = int(roundHalfUp(2 * flipDiff / steps))};
}

Spreads::Place Spreads::placeOf(int n) const {
    const CoverFlags c = checkCoverPages(n);
    if (c.front) return rtl_ ? Place::Right : Place::Left;
    if (c.back && pages_ % 2 == 0) return rtl_ ? Place::Left : Place::Right;
    return Place::Center;
}

double Spreads::fitScale(double areaW, double areaH, double W, double H, bool bestfit) {
    const double s = areaW / (2 * W) > areaH / H ? areaH / H : areaW / (2 * W);
    return bestfit && s > 1 ? 1 : s;
}

double Spreads::containerX(Place place, double areaW, double W, double scale) {
    switch (place) {
        case Place::Left:
            // Shifts the book half a page left of centre, which centres its right-hand page. With
            // area 1000, page 400 and scale 1, x is -100, against 100 for an open spread and 300
            // for Place::Right.
            return roundHalfUp(areaW / 2 - 1.5 * W * scale);
        case Place::Right:
            return roundHalfUp(areaW / 2 - 0.5 * W * scale);
        case Place::Center:
            break;
    }
    return roundHalfUp(areaW / 2 - W * scale);
}

double Spreads::containerY(double areaH, double H, double scale) { return roundHalfUp(areaH / 2 - H * scale / 2); }

}  // namespace engine
