#pragma once

#include <optional>
#include <vector>

#include "engine/transitions/CurlGeometry.h"
#include "runtime/values/Value.h"

namespace engine {

// The page curl's numbering of a book: spreads named by their odd lower page (the front cover
// is spread -1, page 0 alone), cover views, the six page slots of a spread, the page-event
// payloads, the spread a turn lands on, go-to steps and where the book sits sideways.
class Spreads {
public:
    struct CoverFlags {
        bool front = false;
        bool back = false;
    };
    // Page numbers of the six slots; a number outside the book leaves its slot empty.
    struct Slots {
        int frontLeft, frontRight, aboveLeft, aboveRight, backLeft, backRight;
    };
    enum class Place { Left, Right, Center };
    struct GotoPlan {
        int steps = 0;
        int diff = 0;
    };

    Spreads(int pages, bool rtl) : pages_(pages), rtl_(rtl) {}

    int pages() const { return pages_; }
    bool rtl() const { return rtl_; }
    int cap(int n) const;
    CoverFlags checkCoverPages(int n) const;
    // The front cover, or the last page alone (even page count).
    bool singleView(int n) const;
    // The number alone in a single view, else the pair [n, n + 1].
    rt::Value payload(int n) const;
    // The slots of spread `pageNo` (already oddified: -1 is the front cover); a go-to under way puts its target's spread in the
    // above and back slots of the side it turns.
    Slots slots(int pageNo, std::optional<int> gotoPageNo = std::nullopt) const;
    // Buttons hidden at the covers of spread `pageNo` (ids 0 to 3).
    std::vector<int> hiddenButtons(int pageNo) const;
    // Corners that lead forwards: the right-hand ones left to right.
    bool forwards(CornerLocation loc) const { return loc.right != rtl_; }
    // The spread a released hand turn of `loc` lands on, from the current page.
    int postFlipNewPageNo(int currentPage, CornerLocation loc) const;
    // The spread a corner location leads to from `currentPage`, capped.
    int neighbour(int currentPage, CornerLocation loc) const;
    // The turns of a go-to from `current` to `pageNo` (both already spreads).
    static GotoPlan gotoPlan(int current, int pageNo);
    // The sideways place of view n.
    Place placeOf(int n) const;

    // Scale that fits the spread of two W x H pages into the area (never above 1 with bestfit).
    static double fitScale(double areaW, double areaH, double W, double H, bool bestfit);
    // The container's x for a place, and its y, rounded to whole units.
    static double containerX(Place place, double areaW, double W, double scale);
    static double containerY(double areaH, double H, double scale);

private:
    int pages_;
    bool rtl_;
};

}  // namespace engine
